// The GTK/WebKit layer: event loop, the one window with its webview, the two schemes and the
// page side of the command bridge. Everything it decides is in the platform-free core.
#include "host_app.hpp"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app_asset.hpp"
#include "app_context.hpp"
#include "asset_protocol.hpp"
#include "bytes_channel.hpp"
#include "command_sets.hpp"
#include "events.hpp"
#include "router.hpp"
#include "slice_stream.hpp"
#include "task_pool.hpp"

namespace tamorlink {
extern const char kBridgeScript[];
}

namespace tamorlink {
namespace {

constexpr const char* kOwnScheme = "tamorlink";
constexpr const char* kAssetScheme = "asset";
constexpr const char* kOwnOrigin = "tamorlink://localhost";
constexpr const char* kAssetOrigin = "asset://localhost";
constexpr const char* kStartUrl = "tamorlink://localhost/";
constexpr const char* kCloseRequested = "host://close-requested";
// Calls that carry or return bytes travel as a POST to this path of the own scheme, with the
// bytes as the raw body, when the web process extension is not there (it is much faster still).
constexpr const char* kIpcPath = "/__host_ipc/";

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

std::string random_token() {
  unsigned char bytes[24];
  std::ifstream urandom("/dev/urandom", std::ios::binary);
  if (!urandom.read(reinterpret_cast<char*>(bytes), sizeof bytes)) fatal("unable to read random bytes for the bridge");
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Path of a URI exactly as sent: after scheme://authority, before "?" or "#".
std::string raw_uri_path(const char* uri) {
  std::string s = uri ? uri : "";
  std::size_t start = s.find("://");
  start = start == std::string::npos ? 0 : s.find('/', start + 3);
  if (start == std::string::npos) return "";
  const std::size_t end = s.find_first_of("?#", start);
  return s.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// {"ok", "value" | "bytes" (base64) | "error"} as JSON text, for the script-message channel.
std::string reply_envelope(InvokeResult result) {
  ordered_json envelope = ordered_json::object();
  envelope["ok"] = result.ok;
  if (!result.ok)
    envelope["error"] = result.error;
  else if (result.bytes)
    envelope["bytes"] = base64_encode(*result.bytes);
  else
    envelope["value"] = std::move(result.value);
  return envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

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

// The call a byte request stands for; the arguments and header pairs come as the JSON texts
// the page script sent.
InvokeCall bytes_call(std::string command, const std::string& args_json, const std::string& headers_json,
                      std::string body, std::string body_key, bool local) {
  InvokeCall call;
  call.command = std::move(command);
  nlohmann::json args = nlohmann::json::parse(args_json, nullptr, false);
  if (args.is_object()) call.args = std::move(args);
  nlohmann::json headers = nlohmann::json::parse(headers_json, nullptr, false);
  if (headers.is_object())
    for (auto& [name, value] : headers.items())
      if (value.is_string()) call.headers[name] = value.get<std::string>();
  call.body = std::move(body);
  call.body_key = std::move(body_key);
  call.origin = {"main", "main", local};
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

std::string uri_decode(const char* value) {
  if (!value) return {};
  char* decoded = g_uri_unescape_string(value, nullptr);
  std::string out = decoded ? decoded : "";
  g_free(decoded);
  return out;
}

// Locale names ("de_CH.UTF-8", "de_CH", "de", "C") as language tags ("de-CH", "de"), in order.
std::vector<std::string> preferred_languages(const char* const* names) {
  std::vector<std::string> out;
  for (; names && *names; ++names) {
    std::string name = *names;
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") continue;
    for (char& c : name)
      if (c == '_') c = '-';
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
  }
  if (out.empty()) out.push_back("en-US");
  return out;
}

class GtkHost;
class MainWindow;

class MainWindow final : public WindowOps {
 public:
  MainWindow(GtkHost& host, std::string label, ::GtkWindow* window, WebKitWebView* view)
      : host_(host), label_(std::move(label)), window_(window), view_(view) {}
  std::string label() const override { return label_; }
  std::string title() const override {
    const char* t = gtk_window_get_title(window_);
    return t ? t : "";
  }
  void set_fullscreen(bool on) override { on ? gtk_window_fullscreen(window_) : gtk_window_unfullscreen(window_); }
  bool is_fullscreen() const override { return state() & GDK_WINDOW_STATE_FULLSCREEN; }
  bool is_maximized() const override { return gtk_window_is_maximized(window_); }
  bool is_visible() const override { return gtk_widget_get_visible(GTK_WIDGET(window_)); }
  bool is_focused() const override { return gtk_window_is_active(window_); }
  LogicalSize inner_size() const override {
    const double scale = scale_factor();
    return {gtk_widget_get_allocated_width(GTK_WIDGET(view_)) * scale,
            gtk_widget_get_allocated_height(GTK_WIDGET(view_)) * scale};
  }
  LogicalSize outer_size() const override {
    int w = 0, h = 0;
    gtk_window_get_size(window_, &w, &h);
    const double scale = scale_factor();
    return {w * scale, h * scale};
  }
  double scale_factor() const override { return gtk_widget_get_scale_factor(GTK_WIDGET(window_)); }
  void close() override;
  void destroy() override { gtk_widget_destroy(GTK_WIDGET(window_)); }
  void evaluate_script(const std::string& script) override {
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
  ::GtkWindow* widget() const { return window_; }
  WebKitWebView* view() const { return view_; }

 private:
  GdkWindowState state() const {
    GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window_));
    return w ? gdk_window_get_state(w) : GdkWindowState(0);
  }
  GtkHost& host_;
  std::string label_;
  ::GtkWindow* window_;
  WebKitWebView* view_;
};

class GtkHost final : public HostPlatform {
 public:
  explicit GtkHost(AppContext context) : app_(std::move(context)), events_(*this), pool_(worker_count()),
                                         router_(app_, *this, events_, pool_) {
    main_thread_ = std::this_thread::get_id();
  }

  bool post_to_main(std::function<void()> job) override {
    if (on_main_thread()) {
      job();
      return true;
    }
    if (!accepting_) return false;
    auto* boxed = new std::function<void()>(std::move(job));
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, [](gpointer data) -> gboolean {
      (*static_cast<std::function<void()>*>(data))();
      return G_SOURCE_REMOVE;
    }, boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    return true;
  }
  bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }
  WindowOps* window(const std::string& label) override {
    return main_ && main_->label() == label ? main_.get() : nullptr;
  }
  std::optional<std::string> open_url(const std::string& url) override {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return std::nullopt;
    std::string text = error ? error->message : "unable to open the URL";
    g_clear_error(&error);
    return text;
  }

  CommandRouter& router() { return router_; }
  EventHub& events() { return events_; }
  const AppContext& app() const { return app_; }

  // A close request from the window manager or the page: the page decides when it listens.
  bool request_close() {
    if (events_.has_listener(kCloseRequested, "main")) {
      events_.emit_to("main", kCloseRequested, nullptr);
      return true;  // keep the window
    }
    return false;
  }

  std::string setup_main_window();
  void stop_accepting() { accepting_ = false; }

 private:
  static unsigned worker_count() {
    const unsigned n = std::thread::hardware_concurrency();
    return n < 4 ? 4 : n;
  }
  void create_context();
  static void on_own_scheme(WebKitURISchemeRequest* request, gpointer self);
  static void on_asset_scheme(WebKitURISchemeRequest* request, gpointer self);
  void on_ipc_request(WebKitURISchemeRequest* request, const std::string& path);
  static gboolean on_user_message(WebKitWebContext*, WebKitUserMessage* message, gpointer self);
  void load_web_extension();
  bool page_is_local() const;
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self);
  void finish(WebKitURISchemeRequest* request, const SchemeResponse& response);

  AppContext app_;
  // Fixed for the run: built once, not per document request.
  const AssetScope asset_scope_{app_.security.asset_scope_allow, app_.security.asset_scope_deny,
                                app_.plugin_config.value("/fs/requireLiteralLeadingDot"_json_pointer, false)};
  EventHub events_;
  TaskPool pool_;
  CommandRouter router_;
  std::thread::id main_thread_;
  std::atomic<bool> accepting_{true};
  std::string token_ = random_token();
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  std::unique_ptr<MainWindow> main_;
  bool automation_ = false;
};

void MainWindow::close() {
  if (!host_.request_close()) destroy();
}

void GtkHost::finish(WebKitURISchemeRequest* request, const SchemeResponse& response) {
  GInputStream* stream = nullptr;
  gint64 length = 0;
  if (response.file) {
    stream = gtk::file_slice_stream_new(response.file->path.c_str(), response.file->offset, response.file->length);
    length = static_cast<gint64>(response.file->length);
  }
  if (!stream) {
    const std::string& body = response.file ? std::string() : response.body;
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    stream = g_memory_input_stream_new_from_bytes(bytes);
    length = static_cast<gint64>(body.size());
    g_bytes_unref(bytes);
  }
  WebKitURISchemeResponse* out = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(out, static_cast<guint>(response.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const Header& h : response.headers) {
    soup_message_headers_append(headers, h.name.c_str(), h.value.c_str());
    if (g_ascii_strcasecmp(h.name.c_str(), "Content-Type") == 0)
      webkit_uri_scheme_response_set_content_type(out, h.value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(out, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, out);
  g_object_unref(out);
  g_object_unref(stream);
}

void GtkHost::on_own_scheme(WebKitURISchemeRequest* request, gpointer self) {
  auto* host = static_cast<GtkHost*>(self);
  const std::string path = raw_uri_path(webkit_uri_scheme_request_get_uri(request));
  if (g_strcmp0(webkit_uri_scheme_request_get_http_method(request), "POST") == 0 &&
      path.rfind(kIpcPath, 0) == 0) {
    host->on_ipc_request(request, path);
    return;
  }
  host->finish(request, serve_app_asset(*host->app_.files, raw_uri_path(webkit_uri_scheme_request_get_uri(request))));
}

void GtkHost::on_asset_scheme(WebKitURISchemeRequest* request, gpointer self) {
  auto* host = static_cast<GtkHost*>(self);
  std::optional<std::string> range;
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request))
    if (const char* value = soup_message_headers_get_one(headers, "Range")) range = value;
  host->finish(request, serve_asset_file(host->asset_scope_, raw_uri_path(webkit_uri_scheme_request_get_uri(request)), range,
                                         kOwnOrigin));
}

// One invoke from the page: {"token", "cmd", "args"} as JSON text; answered with JSON text.
gboolean GtkHost::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self) {
  auto* host = static_cast<GtkHost*>(self);
  JSCContext* js = jsc_value_get_context(value);
  auto answer = [host, reply = webkit_script_message_reply_ref(reply),
                 js = static_cast<JSCContext*>(g_object_ref(js))](InvokeResult result) {
    std::string text = reply_envelope(std::move(result));
    host->post_to_main([reply, js, text = std::move(text)] {
      JSCValue* out = jsc_value_new_string(js, text.c_str());
      webkit_script_message_reply_return_value(reply, out);
      g_object_unref(out);
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    });
  };

  InvokeCall call;
  bool trusted = false;
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
    g_free(text);
    if (message.is_object() && message.value("token", std::string()) == host->token_ && message.contains("cmd") &&
        message["cmd"].is_string()) {
      trusted = true;
      call.command = message["cmd"].get<std::string>();
      if (message.contains("args") && message["args"].is_object()) call.args = std::move(message["args"]);
      if (message.contains("headers") && message["headers"].is_object())
        for (auto& [name, v] : message["headers"].items())
          if (v.is_string()) call.headers[name] = v.get<std::string>();
    }
  }
  if (!trusted) {
    // Not our page script (another frame or origin): it learns nothing.
    Responder(answer).fail("the bridge is not available to this page");
    return TRUE;
  }
  call.origin = {"main", "main", host->page_is_local()};
  host->router_.invoke(call, Responder(answer));
  return TRUE;
}

bool GtkHost::page_is_local() const {
  const char* uri = main_ ? webkit_web_view_get_uri(main_->view()) : nullptr;
  const std::string page = uri ? uri : "";
  return page == kOwnOrigin || page.rfind(std::string(kOwnOrigin) + "/", 0) == 0;
}

// Request: path kIpcPath + the URI-encoded command; headers X-Host-Token, X-Host-Args (URI-encoded
// JSON of the other arguments), X-Host-Headers (URI-encoded JSON of the page's header pairs),
// X-Host-Binary-Key (the argument the body stands for, empty when the body is the whole payload).
// Response: X-Host-Result "json", "bytes" or "error", with the value, the bytes or the error text.
void GtkHost::on_ipc_request(WebKitURISchemeRequest* request, const std::string& path) {
  SoupMessageHeaders* in = webkit_uri_scheme_request_get_http_headers(request);
  auto header = [in](const char* name) -> const char* { return in ? soup_message_headers_get_one(in, name) : nullptr; };
  auto respond = [this, request = static_cast<WebKitURISchemeRequest*>(g_object_ref(request))](InvokeResult result) {
    post_to_main([this, request, answer = bytes_answer(std::move(result))]() mutable {
      const char* kind = answer.kind == bytes_channel::kError ? "error" : answer.kind == bytes_channel::kJson ? "json" : "bytes";
      SchemeResponse out;
      out.body = std::move(answer.body);
      out.headers = {{"Content-Type", "application/octet-stream"}, {"X-Host-Result", kind}, {"Cache-Control", "no-store"}};
      finish(request, out);
      g_object_unref(request);
    });
  };
  const char* token = header("X-Host-Token");
  if (!token || token_ != token) {
    Responder(respond).fail("the bridge is not available to this page");
    return;
  }
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  const goffset length = in ? soup_message_headers_get_content_length(in) : 0;
  std::string body = read_all(stream, length > 0 && length < (goffset(1) << 31) ? static_cast<std::size_t>(length) : 0);
  if (stream) g_object_unref(stream);
  router_.invoke(bytes_call(uri_decode(path.c_str() + std::strlen(kIpcPath)), uri_decode(header("X-Host-Args")),
                            uri_decode(header("X-Host-Headers")), std::move(body),
                            uri_decode(header("X-Host-Binary-Key")), page_is_local()),
                 Responder(respond));
}

// A byte call from the web process extension (see bytes_channel.hpp); answered with a reply to
// the same message, from the main thread.
gboolean GtkHost::on_user_message(WebKitWebContext*, WebKitUserMessage* message, gpointer self) {
  if (g_strcmp0(webkit_user_message_get_name(message), bytes_channel::kCallMessage) != 0) return FALSE;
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

  auto respond = [host, exchange, message = static_cast<WebKitUserMessage*>(g_object_ref(message))](InvokeResult result) {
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
  };

  std::optional<std::string> body;
  if (readable && token == host->token_) {
    if (length == 0) {
      gsize size = 0;
      const char* data = static_cast<const char*>(g_variant_get_fixed_array(inline_bytes, &size, 1));
      body.emplace(data ? data : "", size);
    } else if (exchange) {
      body = exchange->read(length);
    }
  }
  if (inline_bytes) g_variant_unref(inline_bytes);
  if (!body) {
    // Not our page script, or bytes that are not there: it learns nothing.
    Responder(respond).fail("the bridge is not available to this page");
    return TRUE;
  }
  host->router_.invoke(bytes_call(command, args, headers, std::move(*body), key, host->page_is_local()),
                       Responder(respond));
  return TRUE;
}

void GtkHost::create_context() {
  const std::string webview_dir = app_.folders.app_local_data + "/webview";
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", (webview_dir + "/data").c_str(), "base-cache-directory", (webview_dir + "/cache").c_str(),
      nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_set_sandbox_enabled(context_, TRUE);

  // The page sees the desktop's language ("de-CH"), not "C".
  std::vector<std::string> languages = preferred_languages(g_get_language_names());
  std::vector<const char*> language_ptrs;
  for (const std::string& l : languages) language_ptrs.push_back(l.c_str());
  language_ptrs.push_back(nullptr);
  webkit_web_context_set_preferred_languages(context_, language_ptrs.data());

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  for (const char* scheme : {kOwnScheme, kAssetScheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
  webkit_web_context_register_uri_scheme(context_, kOwnScheme, &GtkHost::on_own_scheme, this, nullptr);
  webkit_web_context_register_uri_scheme(context_, kAssetScheme, &GtkHost::on_asset_scheme, this, nullptr);
  load_web_extension();

  content_ = webkit_user_content_manager_new();
  g_signal_connect(content_, "script-message-with-reply-received::tamorlink", G_CALLBACK(&GtkHost::on_script_message),
                   this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, "tamorlink", nullptr);
  std::string script = replace_all(kBridgeScript, "@@BRIDGE_TOKEN@@", token_);
  script = replace_all(script, "@@ASSET_ORIGIN@@", kAssetOrigin);
  const char* allow[] = {"tamorlink://*/*", nullptr};
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content_, user_script);
  webkit_user_script_unref(user_script);

  // WebDriver may drive the program only when its test environment asks for it.
  const char* automation = std::getenv("TAMORLINK_AUTOMATION");
  automation_ = automation && std::string(automation) == "1";
  if (automation_) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session,
                                                                     gpointer self) {
      WebKitApplicationInfo* info = webkit_application_info_new();
      webkit_application_info_set_name(info, "tamorlink");
      webkit_application_info_set_version(info, 1, 1, 2);
      webkit_automation_session_set_application_info(session, info);
      webkit_application_info_unref(info);
      g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) -> WebKitWebView* {
        auto* host = static_cast<GtkHost*>(self);
        return host->main_ ? host->main_->view() : nullptr;
      }), self);
    }), this);
  }
}

// The extension lives in a folder beside the program. Without it, byte calls take the slower
// request path to the own scheme.
void GtkHost::load_web_extension() {
  char* exe = g_file_read_link("/proc/self/exe", nullptr);
  if (!exe) return;
  char* dir = g_path_get_dirname(exe);
  char* folder = g_build_filename(dir, bytes_channel::kFolder, nullptr);
  if (g_file_test(folder, G_FILE_TEST_IS_DIR)) {
    webkit_web_context_set_web_extensions_directory(context_, folder);
    webkit_web_context_set_web_extensions_initialization_user_data(context_, g_variant_new_string(token_.c_str()));
    g_signal_connect(context_, "user-message-received", G_CALLBACK(&GtkHost::on_user_message), this);
  }
  g_free(folder);
  g_free(dir);
  g_free(exe);
}

std::string GtkHost::setup_main_window() {
  if (app_.windows.empty()) return "window configuration is missing";
  WindowConfig config = app_.windows.front();
  config.url = kStartUrl;  // always the own scheme, whatever the record names
  create_context();

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_user_agent(settings, config.user_agent.c_str());
  webkit_settings_set_enable_developer_extras(settings, config.devtools);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                            content_, "settings", settings, "is-controlled-by-automation",
                                            automation_ ? TRUE : FALSE, nullptr));
  g_object_unref(settings);

  ::GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, static_cast<int>(config.width), static_cast<int>(config.height));
  GdkGeometry hints{};
  hints.min_width = static_cast<int>(config.min_width);
  hints.min_height = static_cast<int>(config.min_height);
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_accept_focus(window, config.focus);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  main_ = std::make_unique<MainWindow>(*this, config.label, window, view);

  if (!config.zoom_hotkeys) {
    // Keyboard and wheel zoom stay off: the page keeps its own scale.
    g_signal_connect(view, "notify::zoom-level", G_CALLBACK(+[](WebKitWebView* v, GParamSpec*, gpointer) {
      if (webkit_web_view_get_zoom_level(v) != 1.0) webkit_web_view_set_zoom_level(v, 1.0);
    }), nullptr);
  }
  // The screen wake lock is granted to our own page.
  g_signal_connect(view, "query-permission-state", G_CALLBACK(+[](WebKitWebView*, WebKitPermissionStateQuery* query,
                                                                  gpointer) -> gboolean {
    if (g_strcmp0(webkit_permission_state_query_get_name(query), "screen-wake-lock") == 0) {
      webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_GRANTED);
      return TRUE;
    }
    return FALSE;
  }), nullptr);
  g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
    return static_cast<GtkHost*>(self)->request_close();
  }), this);
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
    auto* host = static_cast<GtkHost*>(self);
    host->main_.reset();
    host->stop_accepting();
    gtk_main_quit();
  }), this);

  if (config.fullscreen) gtk_window_fullscreen(window);
  if (config.maximized) gtk_window_maximize(window);
  webkit_web_view_load_uri(view, config.url.c_str());
  gtk_widget_grab_focus(GTK_WIDGET(view));
  if (config.visible) gtk_widget_show_all(GTK_WIDGET(window));
  return {};
}

// Builds the configuration on a thread of its own with an 8 MiB stack.
AppContext build_context_on_big_stack() {
  struct Job {
    std::optional<AppContext> context;
    std::string error;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8u * 1024u * 1024u);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, [](void* data) -> void* {
    auto* j = static_cast<Job*>(data);
    pthread_setname_np(pthread_self(), "app-context-gen");
    try {
      j->context.emplace(build_app_context());
    } catch (const std::exception& e) {
      j->error = e.what();
    } catch (...) {
      j->error = "unknown error";
    }
    return nullptr;
  }, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) fatal("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::fprintf(stderr, "the generated application context failed during creation: %s\n", job.error.c_str());
    std::fflush(stderr);
    std::_Exit(101);
  }
  return std::move(*job.context);
}

}  // namespace

int run() {
  AppContext context = build_context_on_big_stack();
  if (!gtk_init_check(nullptr, nullptr)) fatal("error while running the application: cannot open the display");
  auto host = std::make_unique<GtkHost>(std::move(context));
  register_core_commands(host->router());
  CommandSetOptions set_options;
  // Only a test run may show the program power supplies of its own.
  if (const char* automation = std::getenv("TAMORLINK_AUTOMATION"); automation && std::string(automation) == "1") {
    if (const char* root = std::getenv("TAMORLINK_TEST_SYSFS_ROOT"); root && *root) set_options.sysfs_root = root;
  }
  register_command_sets(host->router(), set_options);
  start_command_sets(host->app());

  // The setup hook runs once the event loop is ready.
  g_idle_add_full(G_PRIORITY_HIGH, [](gpointer data) -> gboolean {
    auto* h = static_cast<GtkHost*>(data);
    const std::string error = h->setup_main_window();
    if (!error.empty()) fatal("Failed to setup app: error encountered during setup hook: " + error);
    return G_SOURCE_REMOVE;
  }, host.get(), nullptr);
  gtk_main();
  shutdown_command_sets(host->app());
  return 0;
}

}  // namespace tamorlink
