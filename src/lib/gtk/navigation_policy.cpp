/*
 * Holds the view to addresses that document_allowed_there accepts, by checking a load when its
 * response arrives, when it fails and when it commits. The first two handlers can stop WebKit from
 * acting and so keep the page that is there. The third runs after the page has changed, so it
 * schedules a load of kStartPage instead. The handlers keep no state of their own, but the commit
 * handler holds a bare pointer to the host, which has to outlive the connection.
 */
#include "navigation_policy.hpp"

#include <cstdio>
#include <memory>
#include <string>

#include "app_asset.hpp"
#include "edge.hpp"
#include "gtk_host.hpp"

namespace tamorlink::gtk {

void keep_documents_in_place(WebKitWebView* view, GtkHost& host) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                                         WebKitPolicyDecisionType type, gpointer) -> gboolean {
    // FALSE leaves other decisions to WebKit's default handling; the main-frame question below can
    // be asked of a response decision only.
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    return at_edge("a document's place", [&]() -> gboolean {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
      const bool window = webkit_response_policy_decision_is_main_frame_main_resource(response);
      if (document_allowed_there(uri ? uri : "", kOwnScheme, window)) return FALSE;
      std::fprintf(stderr, window ? "The window was kept from leaving the program's pages.\n"
                                  : "A page of the program was refused inside a frame.\n");
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }, [&]() -> gboolean {
      // The fallback refuses as well, so a check that throws does not let the document through.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    });
  }), nullptr);
  // An address that fails without a response (an unknown scheme) would get WebKit's error page
  // in the window: the window keeps its page instead.
  g_signal_connect(view, "load-failed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                                       gpointer) -> gboolean {
    return at_edge("a failed load", [&]() -> gboolean {
      // For an allowed address FALSE lets WebKit show its own error page; TRUE suppresses that
      // page.
      if (document_allowed_there(uri ? uri : "", kOwnScheme, true)) return FALSE;
      std::fprintf(stderr, "The window stays on its page: a load of another address failed (%s).\n",
                   error ? error->message : "no reason given");
      return TRUE;
    }, []() -> gboolean { return TRUE; });
  }), nullptr);
  // What arrives without a response to refuse (about:blank) is replaced by the client again.
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer self) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    at_edge("a page in the window", [v, self] {
      const char* uri = webkit_web_view_get_uri(v);
      if (document_allowed_there(uri ? uri : "", kOwnScheme, true)) return;
      std::fprintf(stderr, "The window was sent to another address: the client is loaded again.\n");
      // The extra reference keeps the view alive until the task has run, after this signal has
      // returned.
      std::shared_ptr<WebKitWebView> view(WEBKIT_WEB_VIEW(g_object_ref(v)), g_object_unref);
      static_cast<GtkHost*>(self)->run_soon([view] { webkit_web_view_load_uri(view.get(), kStartPage); });
    });
  }), &host);
}

}  // namespace tamorlink::gtk
