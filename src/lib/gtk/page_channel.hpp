#pragma once
// The page side of the command bridge: the page script injected into our own top frame, and
// the script messages it sends ({"token", "cmd", "args", "headers"} as JSON text).
#include <webkit2/webkit2.h>

namespace tamorlink::gtk {

class GtkHost;

void install_page_channel(WebKitUserContentManager* content, GtkHost& host);

}  // namespace tamorlink::gtk
