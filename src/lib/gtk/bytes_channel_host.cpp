#include "bytes_channel_host.hpp"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "bytes_channel.hpp"
#include "edge.hpp"
#include "gtk_host.hpp"
#include "invoke.hpp"
#include "page_message.hpp"
#include "schemes.hpp"

namespace tamorlink::gtk {
namespace {

// The whole request body; `expected` (the Content-Length, when sent) sizes the buffer once.
std::string read_all(GInputStream* stream, std::size_t expected) {
  std::string out;
  if (!stream) return out;
  std::size_t used = 0;
  out.resize(std::max<std::size_t>(expected, 64 * 1024));
  for (;;) {
    if (used == out.size()) out.resize(out.size() * 2);
    const gssize n = g_input_stream_read(stream, out.data() + used, out.size() - used, nullptr, nullptr);
    if (n <= 0) break;
    used += static_cast<std::size_t>(n);
  }
  out.resize(used);
  return out;
}

constexpr const char* kRefused = "the bridge is not available to this page";

// The call a byte request stands for, from the caller's own page when its texts fit.
std::optional<InvokeCall> bytes_call(std::string command, const std::string& args_json, const std::string& headers_json,
                                     std::string body, std::string body_key, CallOrigin origin) {
  auto call = decode_bytes_call(std::move(command), args_json, headers_json, std::move(body), std::move(body_key));
  if (call) call->origin = std::move(origin);
  return call;
}

// A byte call's answer: its kind and the JSON text, the bytes or the error text.
struct BytesAnswer {
  bytes_channel::ReplyKind kind;
  std::string body;
};

// A message carries text only as valid UTF-8; an error text may hold any bytes (a file name).
std::string valid_utf8(std::string text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  char* fixed = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  text = fixed;
  g_free(fixed);
  return text;
}

BytesAnswer bytes_answer(InvokeResult result) {
  if (!result.ok) return {bytes_channel::kError, std::move(result.error)};
  if (result.bytes) return {bytes_channel::kBytes, std::move(*result.bytes)};
  return {bytes_channel::kJson, result.value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

// The web process's exchange file (see bytes_channel.hpp), closed when the last holder lets go.
struct ExchangeFile {
  explicit ExchangeFile(int f) : fd(f) {}
  ~ExchangeFile() {
    if (fd >= 0) close(fd);
  }
  ExchangeFile(const ExchangeFile&) = delete;
  ExchangeFile& operator=(const ExchangeFile&) = delete;

  // Only a memfd answers F_GET_SEALS. Anything else the sender might pass (a pipe, a socket, a
  // device) could block a read or write or send it elsewhere, so it is not used.
  bool usable() const {
    struct stat st{};
    return fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && fcntl(fd, F_GET_SEALS) >= 0;
  }
  // The first `length` bytes, when the file holds that many. Read, never mapped: the sender
  // could shrink it under a mapping and bring this process down.
  std::optional<std::string> read(std::uint64_t length) const {
    struct stat st{};
    if (fstat(fd, &st) != 0 || st.st_size < 0 || length > static_cast<std::uint64_t>(st.st_size)) return std::nullopt;
    std::string out(length, '\0');
    if (!bytes_channel::read_exchange(fd, out.data(), out.size())) return std::nullopt;
    return out;
  }
  bool write(const std::string& bytes) const { return bytes_channel::write_exchange(fd, bytes.data(), bytes.size()); }

  int fd;
};

// Whole, a "%00" included: cut there, a command name would become the name before it.
std::string uri_decode(const char* value) {
  if (!value) return {};
  GBytes* decoded = g_uri_unescape_bytes(value, -1, nullptr, nullptr);
  if (!decoded) return {};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(decoded, &size));
  std::string out(data ? data : "", size);
  g_bytes_unref(decoded);
  return out;
}

// The work of on_user_message; `responder` is set as soon as there is one.
gboolean take_user_message(WebKitUserMessage* message, gpointer self, std::optional<Responder>& responder) {
  auto* host = static_cast<GtkHost*>(self);
  GVariant* params = webkit_user_message_get_parameters(message);
  const bool readable = params && g_variant_is_of_type(params, G_VARIANT_TYPE(bytes_channel::kCallType));
  const char *token = "", *command = "", *args = "", *headers = "", *key = "";
  GVariant* inline_bytes = nullptr;
  gint32 fd_index = -1;
  guint64 length = 0;
  if (readable)
    g_variant_get(params, "(&s&s&s&s&s@ayht)", &token, &command, &args, &headers, &key, &inline_bytes, &fd_index,
                  &length);
  std::shared_ptr<ExchangeFile> exchange;
  GUnixFDList* fds = readable && fd_index >= 0 ? webkit_user_message_get_fd_list(message) : nullptr;
  if (fds && fd_index < g_unix_fd_list_get_length(fds)) {
    exchange = std::make_shared<ExchangeFile>(g_unix_fd_list_get(fds, fd_index, nullptr));
    if (!exchange->usable()) exchange.reset();
  }

  responder.emplace([host, exchange, message = static_cast<WebKitUserMessage*>(g_object_ref(message))](InvokeResult result) {
    // Built where the answer arrives (often a worker): the main thread only sends it.
    BytesAnswer answer = bytes_answer(std::move(result));
    guint64 written = 0;
    if (answer.kind == bytes_channel::kBytes && answer.body.size() >= bytes_channel::kExchangeThreshold && exchange &&
        exchange->write(answer.body)) {
      answer.kind = bytes_channel::kBytesInExchange;
      written = answer.body.size();
    }
    const bool inline_answer = answer.kind == bytes_channel::kBytes;
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, inline_answer ? answer.body.data() : nullptr,
                                                inline_answer ? answer.body.size() : 0, 1);
    const bool has_text = answer.kind == bytes_channel::kJson || answer.kind == bytes_channel::kError;
    const std::string text = has_text ? valid_utf8(std::move(answer.body)) : std::string();
    GVariant* params = g_variant_ref_sink(
        g_variant_new("(ys@ayt)", static_cast<guchar>(answer.kind), text.c_str(), bytes, written));
    host->post_to_main([message, params] {
      webkit_user_message_send_reply(message, webkit_user_message_new(bytes_channel::kCallMessage, params));
      g_variant_unref(params);
      g_object_unref(message);
    });
  });

  std::optional<std::string> body;
  if (readable && same_token(token, host->token())) {
    if (length == 0) {
      gsize size = 0;
      const char* data = static_cast<const char*>(g_variant_get_fixed_array(inline_bytes, &size, 1));
      body.emplace(data ? data : "", size);
    } else if (exchange) {
      body = exchange->read(length);
    }
  }
  if (inline_bytes) g_variant_unref(inline_bytes);
  std::optional<InvokeCall> call;
  if (body) call = bytes_call(command, args, headers, std::move(*body), key, host->main_origin());
  if (!call) {
    // Not our page script, bytes that are not there or texts that do not fit: it learns nothing.
    responder->fail(kRefused);
    return TRUE;
  }
  host->router().invoke(*call, *responder);
  return TRUE;
}

// A byte call from the web process extension (see bytes_channel.hpp); answered with a reply to
// the same message, from the main thread.
gboolean on_user_message(WebKitWebContext*, WebKitUserMessage* message, gpointer self) {
  if (g_strcmp0(webkit_user_message_get_name(message), bytes_channel::kCallMessage) != 0) return FALSE;
  // Settles exactly once, also when something below throws.
  std::optional<Responder> responder;
  return at_edge("a byte call of the web extension", [&] { return take_user_message(message, self, responder); }, [&] {
    if (responder) responder->fail(kRefused);
    return TRUE;
  });
}

}  // namespace

// The extension lives in a folder beside the program. Without it, byte calls take the slower
// request path to the own scheme.
void load_web_extension(WebKitWebContext* context, GtkHost& host) {
  char* exe = g_file_read_link("/proc/self/exe", nullptr);
  if (!exe) return;
  char* dir = g_path_get_dirname(exe);
  char* folder = g_build_filename(dir, bytes_channel::kFolder, nullptr);
  if (g_file_test(folder, G_FILE_TEST_IS_DIR)) {
    webkit_web_context_set_web_extensions_directory(context, folder);
    webkit_web_context_set_web_extensions_initialization_user_data(context, g_variant_new_string(host.token().c_str()));
    g_signal_connect(context, "user-message-received", G_CALLBACK(&on_user_message), &host);
  }
  g_free(folder);
  g_free(dir);
  g_free(exe);
}

// Request: path kIpcPath + the URI-encoded command; headers X-Host-Token, X-Host-Args (URI-encoded
// JSON of the other arguments), X-Host-Headers (URI-encoded JSON of the page's header pairs),
// X-Host-Binary-Key (the argument the body stands for, empty when the body is the whole payload).
// Response: X-Host-Result "json", "bytes" or "error", with the value, the bytes or the error text.
void serve_ipc_request(GtkHost& host, WebKitURISchemeRequest* request, const std::string& path) {
  // Settles exactly once, also when something below throws.
  std::optional<Responder> responder;
  at_edge("a byte call", [&] {
    responder.emplace([&host, request = static_cast<WebKitURISchemeRequest*>(g_object_ref(request))](InvokeResult result) {
      host.post_to_main([request, answer = bytes_answer(std::move(result))]() mutable {
        const char* kind = answer.kind == bytes_channel::kError ? "error" : answer.kind == bytes_channel::kJson ? "json" : "bytes";
        SchemeResponse out;
        out.body = std::move(answer.body);
        out.headers = {{"Content-Type", "application/octet-stream"}, {"X-Host-Result", kind}, {"Cache-Control", "no-store"}};
        finish_scheme_request(request, out);
        g_object_unref(request);
      });
    });
    SoupMessageHeaders* in = webkit_uri_scheme_request_get_http_headers(request);
    auto header = [in](const char* name) -> const char* { return in ? soup_message_headers_get_one(in, name) : nullptr; };
    const char* token = header("X-Host-Token");
    if (!token || !same_token(token, host.token())) {
      responder->fail(kRefused);
      return;
    }
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    const goffset length = in ? soup_message_headers_get_content_length(in) : 0;
    std::string body = read_all(stream, length > 0 && length < (goffset(1) << 31) ? static_cast<std::size_t>(length) : 0);
    if (stream) g_object_unref(stream);
    auto call = bytes_call(uri_decode(path.c_str() + std::strlen(kIpcPath)), uri_decode(header("X-Host-Args")),
                           uri_decode(header("X-Host-Headers")), std::move(body), uri_decode(header("X-Host-Binary-Key")),
                           host.main_origin());
    if (!call) {
      responder->fail(kRefused);
      return;
    }
    host.router().invoke(*call, *responder);
  }, [&] {
    if (responder) responder->fail(kRefused);
    else finish_scheme_request(request, SchemeResponse{500, {}, {}, std::nullopt, std::nullopt});
  });
}

}  // namespace tamorlink::gtk
