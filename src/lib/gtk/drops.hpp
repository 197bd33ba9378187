#pragma once
// Files dragged onto the window.
#include <webkit2/webkit2.h>

namespace tamorlink::gtk {

// The host takes every drop onto the view and does nothing with it: the page sees no drag, and
// the view never loads a dropped file in place of the client.
void take_drops(WebKitWebView* view);

}  // namespace tamorlink::gtk
