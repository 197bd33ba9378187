/*
 * Answers a request path from the embedded file table, and decides whether a document may be shown
 * in a window or a frame. serve_app_asset drops query and fragment, decodes the path and tries
 * four candidate names in order; the first one found that also decompresses wins. The last
 * candidate is index.html, so an unknown path gets the start page, and 404 remains only when that
 * entry fails too.
 */
#include "app_asset.hpp"

#include <array>
#include <string>

#include "mime.hpp"

namespace tamorlink {

namespace {

// "/" in front; segments split at "/" and "\"; empty and "." segments dropped, ".." kept.
std::string table_key(std::string_view candidate) {
  std::string key;
  std::size_t start = 0;
  // "<=" lets a trailing separator yield one last empty segment, which is dropped: "a//./b/"
  // becomes "/a/b".
  while (start <= candidate.size()) {
    std::size_t end = candidate.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = candidate.size();
    const std::string_view segment = candidate.substr(start, end - start);
    if (!segment.empty() && segment != ".") {
      key += '/';
      key += segment;
    }
    start = end + 1;
  }
  if (key.empty()) key = "/";
  return key;
}

std::string lookup_path_of(std::string_view request_path) {
  std::string_view path = request_path;
  // Cut before decoding, and only once: "/docs/" becomes "docs", which can then match
  // docs/index.html.
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = utf8_lossy(percent_decode(path));
  if (decoded.empty()) return "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

std::string mime_for(std::string_view lookup_path, std::string_view content) {
  // SVG skips sniffing because an XML prolog would make it text/xml and a leading comment
  // text/html.
  if (!lookup_path.ends_with(".svg")) {
    std::string sniffed = sniff_mime(content.substr(0, 512));
    // These two are the sniffer's fallbacks, so the ending decides: a stylesheet sniffs as
    // text/plain but leaves as text/css.
    if (sniffed != "text/plain" && sniffed != "application/octet-stream") return sniffed;
  }
  return own_scheme_mime_for_path(lookup_path);
}

// Our pages never run inside a frame: a framed client would share the window's storage and
// have the window's globals in reach.
void deny_framing(SchemeResponse& response) {
  response.headers.push_back({"X-Frame-Options", "DENY"});
  response.headers.push_back({"Content-Security-Policy", "frame-ancestors 'none'"});
}

}  // namespace

SchemeResponse serve_app_asset(const FileTable& files, std::string_view request_path) {
  // The path as received; a query or fragment, if the caller left one on, plays no part.
  std::string_view received = request_path.substr(0, request_path.find_first_of("?#"));
  if (received.empty()) received = "/";

  const std::string lookup = lookup_path_of(received);
  const std::array<std::string, 4> candidates = {lookup, lookup + ".html", lookup + "/index.html", "index.html"};

  for (const std::string& candidate : candidates) {
    const EmbeddedFile* entry = lookup_embedded_file(files, table_key(candidate));
    if (entry == nullptr) continue;
    std::optional<std::string> content = decompress_entry(*entry);
    if (!content) continue;  // a damaged entry counts as absent

    SchemeResponse response;
    response.status = 200;
    response.headers.push_back({"Content-Type", mime_for(lookup, *content)});
    // Must follow the Content-Type line, which still reads the content that is moved from here.
    response.body = candidate.ends_with(".html") ? utf8_lossy(*content) : std::move(*content);
    deny_framing(response);
    return response;
  }

  SchemeResponse response;
  response.status = 404;
  response.headers.push_back({"Content-Type", "text/plain; charset=utf-8"});
  response.body = "asset not found: " + std::string(received);
  deny_framing(response);
  return response;
}

namespace {

bool of_scheme(std::string_view uri, std::string_view scheme) {
  const std::size_t colon = uri.find(':');
  // Equal lengths keep the loop's index inside both views.
  if (colon == std::string_view::npos || colon != scheme.size()) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(uri[i]) != lower(scheme[i])) return false;
  }
  return true;
}

}  // namespace

bool document_allowed_there(std::string_view uri, std::string_view own_scheme, bool window_document) {
  // Own scheme in the window and foreign address in a frame pass; the two other pairings fail.
  return of_scheme(uri, own_scheme) == window_document;
}

}  // namespace tamorlink
