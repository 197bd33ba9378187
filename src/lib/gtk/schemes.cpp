/*
 * Answers the requests of the two URI schemes. On the own scheme a POST under kIpcPath goes to the
 * byte channel, which replies itself, and other requests are looked up among the embedded files.
 * The asset scheme serves files within the host's scope and honours a Range header. Those answers
 * are SchemeResponse values, which finish_scheme_request turns into a WebKit response with a
 * stream, a status and headers.
 */
#include "schemes.hpp"

#include <optional>
#include <string>

#include "app_asset.hpp"
#include "asset_protocol.hpp"
#include "bytes_channel_host.hpp"
#include "edge.hpp"
#include "gtk_host.hpp"
#include "slice_stream.hpp"

namespace tamorlink::gtk {
namespace {

// Path of a URI exactly as sent: after scheme://authority, before "?" or "#".
std::string raw_uri_path(const char* uri) {
  std::string s = uri ? uri : "";
  std::size_t start = s.find("://");
  start = start == std::string::npos ? 0 : s.find('/', start + 3);
  if (start == std::string::npos) return "";
  const std::size_t end = s.find_first_of("?#", start);
  return s.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

SchemeResponse server_error() {
  SchemeResponse out;
  out.status = 500;
  out.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
  out.body = "the request failed";
  return out;
}

void on_own_scheme(WebKitURISchemeRequest* request, gpointer self) {
  auto* host = static_cast<GtkHost*>(self);
  std::string path;
  // If reading the request throws, it counts as no channel request and goes on to the file lookup
  // with whatever path was set.
  const bool ipc = at_edge("a request of the own scheme", [&] {
    path = raw_uri_path(webkit_uri_scheme_request_get_uri(request));
    return g_strcmp0(webkit_uri_scheme_request_get_http_method(request), "POST") == 0 && path.rfind(kIpcPath, 0) == 0;
  }, [] { return false; });
  // Stays outside at_edge with its 500 fallback, which would finish a request that the channel
  // also answers.
  if (ipc) {
    serve_ipc_request(*host, request, path);  // answers through its own responder, whatever happens
    return;
  }
  at_edge("a request of the own scheme", [&] { finish_scheme_request(request, serve_app_asset(*host->app().files, path)); },
          [&] { finish_scheme_request(request, server_error()); });
}

void on_asset_scheme(WebKitURISchemeRequest* request, gpointer self) {
  auto* host = static_cast<GtkHost*>(self);
  at_edge("a request of the asset scheme", [&] {
    // Stays empty without a Range header, which tells serve_asset_file apart from a header with an
    // empty value.
    std::optional<std::string> range;
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request))
      if (const char* value = soup_message_headers_get_one(headers, "Range")) range = value;
    finish_scheme_request(request, serve_asset_file(host->asset_scope(), raw_uri_path(webkit_uri_scheme_request_get_uri(request)),
                                                    range, kOwnOrigin));
  }, [&] { finish_scheme_request(request, server_error()); });
}

}  // namespace

void register_schemes(WebKitWebContext* context, GtkHost& host) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure keeps WebKit from treating these loads as mixed content; CORS-enabled lets pages make
  // cross-origin requests to the scheme, subject to the response's headers.
  for (const char* scheme : {kOwnScheme, kAssetScheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
  // The host is passed without a destroy notify: the context does not own it, so it must outlive
  // the handlers.
  webkit_web_context_register_uri_scheme(context, kOwnScheme, &on_own_scheme, &host, nullptr);
  webkit_web_context_register_uri_scheme(context, kAssetScheme, &on_asset_scheme, &host, nullptr);
}

void finish_scheme_request(WebKitURISchemeRequest* request, const SchemeResponse& response) {
  GInputStream* stream = nullptr;
  gint64 length = 0;
  // A file slice wins over pieces, and pieces win over the body. The stream duplicates the
  // descriptor, so `response` may go once this function returns.
  if (response.file) {
    stream = response.file->fd ? file_slice_stream_new(response.file->fd->get(), response.file->offset, response.file->length)
                               : nullptr;
    length = static_cast<gint64>(response.file->length);
  } else if (response.parts) {
    stream = response.parts->fd ? file_pieces_stream_new(response.parts->fd->get(), response.parts->pieces) : nullptr;
    length = static_cast<gint64>(response.parts->size());
  }
  // Reached for a plain body, and also when a file answer has no descriptor or it could not be
  // duplicated; that answer gets an empty body of length 0. g_bytes_new copies the text.
  if (!stream) {
    const std::string& body = response.file || response.parts ? std::string() : response.body;
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    stream = g_memory_input_stream_new_from_bytes(bytes);
    length = static_cast<gint64>(body.size());
    g_bytes_unref(bytes);
  }
  WebKitURISchemeResponse* out = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(out, static_cast<guint>(response.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Appending keeps repeated names. The content type is also set on the response itself, where
  // WebKit takes the document's type from.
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

}  // namespace tamorlink::gtk
