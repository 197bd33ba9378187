#pragma once
// The main view's page going: a new page committed in its place, or its web process ended.
#include <webkit2/webkit2.h>

namespace tamorlink::gtk {

class GtkHost;

// What the last page left in the host goes with it (its listeners; the position stream runs on
// for the next page); a web process that ended unexpectedly gets the client loaded again, once,
// and the window closes, the program exiting with kExitWebProcessKeptEnding, when it ends again
// soon after.
void watch_page_life(WebKitWebView* view, GtkHost& host);

}  // namespace tamorlink::gtk
