#pragma once
// Where the main view's documents may come from.
#include <webkit2/webkit2.h>

namespace tamorlink::gtk {

class GtkHost;

// The window shows our own pages only, and our own pages never load inside a frame. A refused
// load of the window leaves the page it had; links the user follows out of it go to the
// desktop's handler from the page script.
void keep_documents_in_place(WebKitWebView* view, GtkHost& host);

}  // namespace tamorlink::gtk
