#pragma once
// The host side of the direct channel to the web process extension (call_channel.hpp): it hands
// each web process that presents the token a socket, reads calls on a thread per socket, runs
// them on the main thread like every other call and writes the answers from wherever they arrive.
#include <webkit2/webkit2.h>

namespace tamorlink::gtk {

class GtkHost;

// Answers the extension's request for a channel.
void accept_call_channels(WebKitWebContext* context, GtkHost& host);

// Ends every channel and waits for its reader; before the host goes away.
void close_call_channels();

}  // namespace tamorlink::gtk
