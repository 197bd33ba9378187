/*
 * Clears what a page left in the host when another page commits or the web process ends, and
 * decides what follows an unexpected end. The reload guard is asked with the current time: if it
 * agrees, kStartPage is loaded again, otherwise the window is destroyed with an exit status. Both
 * signal handlers work on one shared Watch.
 */
#include "page_watch.hpp"

#include <cstdio>
#include <memory>

#include "edge.hpp"
#include "gtk_host.hpp"
#include "reload_guard.hpp"

namespace tamorlink::gtk {
namespace {

// Completes the sentence "The web process ..."; a reason without a case of its own reads "ended".
const char* termination_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "exceeded its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "was ended by the program";
  }
  return "ended";
}

// Lives across signals because the guard has to know of earlier reloads.
struct Watch {
  GtkHost* host;
  ReloadGuard reloads;
};


}  // namespace

void watch_page_life(WebKitWebView* view, GtkHost& host) {
  // Owned by the first connection, whose destroy notify deletes it. The second handler only
  // borrows the pointer, so the two must be disconnected together.
  auto* watch = new Watch{&host, {}};
  // Committed, not started: a load that fails before it commits leaves the page as it was.
  g_signal_connect_data(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    at_edge("a new page", [data] { static_cast<Watch*>(data)->host->page_gone(); });
  }), watch, [](gpointer data, GClosure*) { delete static_cast<Watch*>(data); }, GConnectFlags(0));

  g_signal_connect(view, "web-process-terminated", G_CALLBACK(+[](WebKitWebView* v, WebKitWebProcessTerminationReason reason,
                                                                 gpointer data) {
    at_edge("the end of the web process", [v, reason, data] {
      auto* w = static_cast<Watch*>(data);
      w->host->page_gone();
      // An end the program asked for clears the page but neither reloads it nor asks the guard.
      if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
      const bool reload = w->reloads.may_reload(ReloadGuard::Clock::now());
      if (reload)
        std::fprintf(stderr, "The web process %s: the client is loaded again.\n", termination_text(reason));
      else
        std::fprintf(stderr, "The web process %s again within %lld s of the last reload: the window closes (exit status %d).\n",
                     termination_text(reason), static_cast<long long>(ReloadGuard::kWindow.count()),
                     kExitWebProcessKeptEnding);
      // After the signal: WebKit is still handling the end of the process, and a view destroyed
      // under it crashes the program.
      std::shared_ptr<WebKitWebView> view(WEBKIT_WEB_VIEW(g_object_ref(v)), g_object_unref);
      w->host->run_soon([host = w->host, view, reload] {
        WindowOps* window = host->window("main");
        if (!window) return;  // gone meanwhile
        if (reload) {
          webkit_web_view_load_uri(view.get(), kStartPage);
        } else {
          // Set before the window goes, because its destroy signal reports the end to the host.
          host->set_exit_status(kExitWebProcessKeptEnding);
          window->destroy();
        }
      });
    });
  }), watch);
}

}  // namespace tamorlink::gtk
