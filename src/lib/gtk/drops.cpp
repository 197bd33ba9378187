#include "drops.hpp"

#include <cstdio>

#include "edge.hpp"

namespace tamorlink::gtk {
namespace {

constexpr const char* kNoted = "tamorlink-drag-refused";

}  // namespace

// Connected before the view's own handlers, which would pass the drag on to the page: a handler
// that answers TRUE ends the signal there. The drag is refused, so the pointer shows that
// nothing happens on a drop.
void take_drops(WebKitWebView* view) {
  g_signal_connect(view, "drag-motion", G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gint, gint, guint time,
                                                       gpointer) -> gboolean {
    at_edge("a drag over the window", [&] {
      if (!g_object_get_data(G_OBJECT(context), kNoted)) {
        g_object_set_data(G_OBJECT(context), kNoted, GINT_TO_POINTER(1));
        std::fprintf(stderr, "A drag over the window is refused: the program takes no drops.\n");
      }
      gdk_drag_status(context, GdkDragAction(0), time);
    });
    return TRUE;
  }), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gint, gint, guint time,
                                                     gpointer) -> gboolean {
    at_edge("a drop onto the window", [&] { gtk_drag_finish(context, FALSE, FALSE, time); });
    return TRUE;
  }), nullptr);
  g_signal_connect(view, "drag-leave", G_CALLBACK(+[](GtkWidget* widget, GdkDragContext*, guint, gpointer) {
    g_signal_stop_emission_by_name(widget, "drag-leave");
  }), nullptr);
}

}  // namespace tamorlink::gtk
