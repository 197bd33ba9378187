/*
 * Carries commands from the page script to the host's router and the results back. Installing the
 * channel registers a message handler that can reply, and injects the bridge script with the
 * host's token written into it. A message is decoded against that same token before its call
 * reaches the router. The result is turned into JSON and posted to the main thread, where WebKit
 * gets the reply.
 */
#include "page_channel.hpp"

#include <optional>
#include <string>

#include "edge.hpp"

#include "gtk_host.hpp"
#include "file_table.hpp"
#include "invoke.hpp"
#include "page_message.hpp"

namespace tamorlink {
extern const char kBridgeScript[];
}

namespace tamorlink::gtk {
namespace {

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// expanded again. `from` must not be empty: it would match at every position and the loop would
// not end.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// {"ok", "value" | "bytes" (base64) | "error"} as JSON text.
std::string reply_envelope(InvokeResult result) {
  // Besides "ok" there is exactly one more member, and bytes win over value. A failure with the
  // error "x" gives {"ok":false,"error":"x"}.
  ordered_json envelope = ordered_json::object();
  envelope["ok"] = result.ok;
  if (!result.ok)
    envelope["error"] = result.error;
  else if (result.bytes)
    envelope["bytes"] = base64_encode(*result.bytes);
  else
    envelope["value"] = std::move(result.value);
  // Invalid UTF-8 in a result becomes the replacement character; the default handler would throw
  // here and the page would get no reply.
  return envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

constexpr const char* kRefused = "the bridge is not available to this page";

// One invoke from the page: {"token", "cmd", "args"} as JSON text; answered with JSON text.
gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer self) {
  auto* host = static_cast<GtkHost*>(self);
  // Settles exactly once, also when something below throws.
  std::optional<Responder> responder;
  return at_edge("a script message", [&] {
    JSCContext* js = jsc_value_get_context(value);
    // The result may come after this handler has returned, so the reply and its context are
    // referenced here and released by the posted task.
    responder.emplace([host, reply = webkit_script_message_reply_ref(reply),
                       js = static_cast<JSCContext*>(g_object_ref(js))](InvokeResult result) {
      std::string text = reply_envelope(std::move(result));
      host->post_to_main([reply, js, text = std::move(text)] {
        JSCValue* out = jsc_value_new_string(js, text.c_str());
        webkit_script_message_reply_return_value(reply, out);
        g_object_unref(out);
        webkit_script_message_reply_unref(reply);
        g_object_unref(js);
      });
    });
    std::optional<InvokeCall> call;
    if (jsc_value_is_string(value)) {
      char* text = jsc_value_to_string(value);
      call = decode_script_message(text ? text : "", host->token());
      g_free(text);
    }
    if (!call) {
      // Not our page script (another frame or origin) or not a message of it: it learns nothing.
      responder->fail(kRefused);
      return TRUE;
    }
    // The origin comes from the host, not from the message, so the page cannot choose it.
    call->origin = host->main_origin();
    host->router().invoke(*call, *responder);
    return TRUE;
  }, [&] {
    if (responder) responder->fail(kRefused);
    return TRUE;
  });
}

}  // namespace

void install_page_channel(WebKitUserContentManager* content, GtkHost& host) {
  // Connected before the handler is registered, so no message can arrive without a receiver.
  g_signal_connect(content, "script-message-with-reply-received::tamorlink", G_CALLBACK(&on_script_message), &host);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "tamorlink", nullptr);
  std::string script = replace_all(kBridgeScript, "@@BRIDGE_TOKEN@@", host.token());
  script = replace_all(script, "@@ASSET_ORIGIN@@", kAssetOrigin);
  // Together with the top-frame setting this keeps the script, and the token inside it, out of
  // documents of other schemes.
  const char* allow[] = {"tamorlink://*/*", nullptr};
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);
}

}  // namespace tamorlink::gtk
