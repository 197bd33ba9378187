// Loaded by WebKit into the web process. Gives the host's page script one hidden function that
// hands a call straight to the host and resolves with the answer: over the direct channel
// (call_channel_client.hpp) once it is open, before that as a user message. A script message
// would go through more hops, and a request to the own scheme would have its body and response
// moved in small pieces.
//
// Only the main frame of the host's own page gets the function, and it refuses any caller that
// does not know the per-run token (which only the page script holds).
#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <string>
#include <vector>

#include "bytes_channel.hpp"
#include "call_channel_client.hpp"
#include "memory_release.hpp"
#include "page_text.hpp"
#include "pending_call.hpp"

namespace tamorlink::extension {

// A new ArrayBuffer of `size` bytes; JSC's own memory (see pending_call.hpp).
JSCValue* new_buffer(JSCContext* context, gsize size, char** data) {
  JSCValue* array = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, size);
  *data = static_cast<char*>(jsc_value_typed_array_get_data(array, nullptr));
  JSCValue* buffer = jsc_value_typed_array_get_buffer(array);
  g_object_unref(array);
  return buffer;
}

}  // namespace tamorlink::extension

namespace {

using namespace tamorlink::extension;
namespace wire = tamorlink::bytes_channel;

constexpr const char* kFunctionName = "__hostCall";
constexpr const char* kOwnPagePrefix = "tamorlink://localhost/";
constexpr const char* kRefused = "the bridge is not available to this page";
// Exchange files kept for reuse, and the largest one worth keeping.
constexpr std::size_t kIdleFiles = 4;
constexpr off_t kKeepSize = 2 * 1024 * 1024;
// How often the web process gives back what the pages left behind. The pages rebuild their
// compiled script within seconds, so a release costs a short while of slower script.
constexpr unsigned kMemoryReleaseSeconds = 180;

WebKitWebExtension* g_extension = nullptr;
std::string* g_token = nullptr;
// The main frame's context while it shows our own page: host callbacks run there.
JSCContext* g_page_context = nullptr;
std::vector<int>* g_idle = nullptr;

int take_exchange() {
  if (!g_idle->empty()) {
    const int fd = g_idle->back();
    g_idle->pop_back();
    return fd;
  }
  return memfd_create("tamorlink-exchange", MFD_CLOEXEC);
}

void give_back(int fd) {
  struct stat st{};
  if (g_idle->size() < kIdleFiles && fstat(fd, &st) == 0 && st.st_size <= kKeepSize)
    g_idle->push_back(fd);
  else
    close(fd);
}

}  // namespace

namespace tamorlink::extension {

void settle(Pending* p, JSCValue* with, bool ok) {
  JSCValue* result = jsc_value_function_call(ok ? p->resolve : p->reject, JSC_TYPE_VALUE, with, G_TYPE_NONE);
  if (result) g_object_unref(result);
  g_object_unref(with);
  g_object_unref(p->resolve);
  g_object_unref(p->reject);
  g_object_unref(p->context);
  if (p->exchange >= 0) give_back(p->exchange);
  delete p;
}

void run_page_callback(double handler, const char* argument_json) {
  if (!g_page_context) return;
  // The page script's internals are frozen and cannot be redefined: the page cannot put
  // another function in its place.
  JSCValue* internals = jsc_context_get_value(g_page_context, "__HOST_INTERNALS__");
  if (jsc_value_is_object(internals)) {
    JSCValue* run = jsc_value_object_get_property(internals, "__runCallback");
    if (jsc_value_is_function(run)) {
      JSCValue* result = jsc_value_function_call(run, G_TYPE_DOUBLE, handler, G_TYPE_STRING, argument_json, G_TYPE_NONE);
      if (result) g_object_unref(result);
    }
    g_object_unref(run);
  }
  g_object_unref(internals);
  // A callback that throws is the page's own matter, as with a script the host evaluates.
  jsc_context_clear_exception(g_page_context);
}

void settle_error(Pending* p, const char* text) { settle(p, jsc_value_new_string(p->context, text), false); }
void settle_error(Pending* p, const std::string& text) { settle(p, page_string(p->context, text), false); }

void settle_json(Pending* p, const char* text) {
  if (std::strcmp(text, "null") == 0)
    settle(p, jsc_value_new_null(p->context), true);
  else if (JSCValue* value = jsc_value_new_from_json(p->context, text))
    settle(p, value, true);
  else
    settle_error(p, "the host sent an unreadable answer");
}

}  // namespace tamorlink::extension

namespace {

void on_reply(GObject* source, GAsyncResult* result, gpointer user_data) {
  auto* p = static_cast<Pending*>(user_data);
  GError* error = nullptr;
  WebKitUserMessage* reply =
      webkit_web_extension_send_message_to_context_finish(WEBKIT_WEB_EXTENSION(source), result, &error);
  if (!reply) {
    settle_error(p, error ? error->message : "the host did not answer");
    g_clear_error(&error);
    return;
  }
  GVariant* params = webkit_user_message_get_parameters(reply);
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE(wire::kReplyType))) {
    settle_error(p, "the host sent an unreadable answer");
    g_object_unref(reply);
    return;
  }
  guchar kind = 0;
  const char* text = nullptr;
  GVariant* inline_bytes = nullptr;
  guint64 length = 0;
  g_variant_get(params, "(y&s@ayt)", &kind, &text, &inline_bytes, &length);
  if (kind == wire::kBytes || kind == wire::kBytesInExchange) {
    gsize size = length;
    const void* from = nullptr;
    if (kind == wire::kBytes) from = g_variant_get_fixed_array(inline_bytes, &size, 1);
    char* data = nullptr;
    JSCValue* buffer = new_buffer(p->context, size, &data);
    bool read = true;
    if (kind == wire::kBytesInExchange)
      read = p->exchange >= 0 && wire::read_exchange(p->exchange, data, size);
    else if (size)
      std::memcpy(data, from, size);
    if (read)
      settle(p, buffer, true);
    else {
      g_object_unref(buffer);
      settle_error(p, "the host's answer could not be read");
    }
  } else if (kind == wire::kJson) {
    settle_json(p, text);
  } else {
    settle_error(p, text);
  }
  g_variant_unref(inline_bytes);
  g_object_unref(reply);
}

// The string argument at `i`, whole; clears `ok` when there is none. A name's `valid` turns
// false for a lone surrogate, which no UTF-8 text can carry.
std::string string_at(GPtrArray* values, guint i, bool* ok, bool* valid = nullptr) {
  if (i >= values->len || !jsc_value_is_string(static_cast<JSCValue*>(values->pdata[i]))) {
    *ok = false;
    return {};
  }
  auto* value = static_cast<JSCValue*>(values->pdata[i]);
  return valid ? page_name(value, valid) : page_text(value);
}

bool holds_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

// (token, command, argsJson, headersJson, bytesKey, bytes) -> Promise. The bytes are copied out
// before this returns, so the page may reuse its buffer at once.
JSCValue* bytes_call(GPtrArray* values, gpointer) {
  JSCContext* context = jsc_context_get_current();
  auto* p = new Pending{static_cast<JSCContext*>(g_object_ref(context))};
  JSCValue* promise = jsc_value_new_promise(context, [](JSCValue* resolve, JSCValue* reject, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    pending->resolve = static_cast<JSCValue*>(g_object_ref(resolve));
    pending->reject = static_cast<JSCValue*>(g_object_ref(reject));
  }, p);

  bool ok = true;
  bool valid = true;
  const std::string token = string_at(values, 0, &ok);
  const std::string command = string_at(values, 1, &ok, &valid);
  const std::string args = string_at(values, 2, &ok);
  const std::string headers = string_at(values, 3, &ok);
  const std::string key = string_at(values, 4, &ok, &valid);
  if (!ok || !g_token || token != *g_token) {
    settle_error(p, kRefused);
    return promise;
  }
  if (!valid) {
    settle_error(p, "the call holds text that is not valid Unicode");
    return promise;
  }

  const char* data = nullptr;
  gsize size = 0;
  bool has_bytes = false;
  if (values->len > 5) {
    auto* bytes = static_cast<JSCValue*>(values->pdata[5]);
    if (jsc_value_is_typed_array(bytes)) {
      data = static_cast<const char*>(jsc_value_typed_array_get_data(bytes, nullptr));
      size = jsc_value_typed_array_get_size(bytes);
      has_bytes = true;
    } else if (jsc_value_is_array_buffer(bytes)) {
      data = static_cast<const char*>(jsc_value_array_buffer_get_data(bytes, &size));
      has_bytes = true;
    }
  }
  if (send_on_call_channel(p, {token, command, args, headers, key, has_bytes, data, size})) return promise;

  // A message's texts end at a NUL: one that holds any would reach the host cut short.
  if (holds_nul(command) || holds_nul(args) || holds_nul(headers) || holds_nul(key)) {
    settle_error(p, "the call holds a NUL character, which this way to the host cannot carry");
    return promise;
  }
  p->exchange = take_exchange();
  const bool in_exchange = size >= wire::kExchangeThreshold;
  if (in_exchange && (p->exchange < 0 || !wire::write_exchange(p->exchange, data, size))) {
    settle_error(p, "unable to hand the bytes to the host");
    return promise;
  }
  GVariant* inline_bytes =
      g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, in_exchange ? nullptr : data, in_exchange ? 0 : size, 1);
  GUnixFDList* fds = nullptr;
  gint32 fd_index = -1;
  if (p->exchange >= 0) {
    fds = g_unix_fd_list_new();
    fd_index = g_unix_fd_list_append(fds, p->exchange, nullptr);  // sends a duplicate
  }
  GVariant* params = g_variant_new("(sssss@ayht)", token.c_str(), command.c_str(), args.c_str(), headers.c_str(),
                                   key.c_str(), inline_bytes, fd_index, static_cast<guint64>(in_exchange ? size : 0));
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(wire::kCallMessage, params, fds);
  if (fds) g_object_unref(fds);
  webkit_web_extension_send_message_to_context(g_extension, message, nullptr, on_reply, p);
  return promise;
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  g_clear_object(&g_page_context);
  const char* uri = webkit_frame_get_uri(frame);
  if (!uri || std::strncmp(uri, kOwnPagePrefix, std::strlen(kOwnPagePrefix)) != 0) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  g_page_context = static_cast<JSCContext*>(g_object_ref(context));
  JSCValue* function = jsc_value_new_function_variadic(context, kFunctionName, G_CALLBACK(bytes_call), nullptr,
                                                       nullptr, JSC_TYPE_VALUE);
  JSCValue* global = jsc_context_get_global_object(context);
  // Configurable, so the page script can take it off the window once it holds it.
  jsc_value_object_define_property_data(global, kFunctionName, JSC_VALUE_PROPERTY_CONFIGURABLE, function);
  g_object_unref(global);
  g_object_unref(function);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* user_data) {
  release_memory_every(kMemoryReleaseSeconds);
  auto* data = const_cast<GVariant*>(user_data);
  // Without the token nobody could pass the check: then the page keeps the request path.
  if (!data || !g_variant_is_of_type(data, G_VARIANT_TYPE_STRING) || g_variant_get_size(data) <= 1) return;
  g_extension = extension;
  g_token = new std::string(g_variant_get_string(data, nullptr));
  g_idle = new std::vector<int>();
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
  open_call_channel(extension, *g_token);
}
