// The HTTP and opener scope matchers on any URL: a URL the HTTP pattern admits is one whose
// host libcurl, which makes the request, reads as a subdomain of the configured domain, over
// https, on an admitted port.
#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scope.hpp"
#include "text.hpp"

namespace {

struct CurlUrl {
  CURLU* handle = curl_url();
  ~CurlUrl() { curl_url_cleanup(handle); }
  std::string part(CURLUPart which) const {
    char* value = nullptr;
    if (curl_url_get(handle, which, &value, 0) != CURLUE_OK) return {};
    std::string out = value;
    curl_free(value);
    return out;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string url(reinterpret_cast<const char*>(data), size);
  static const auto extra = tamorlink::PortRanges::parse("8443");
  const bool admitted = tamorlink::http_url_pattern_match("https://*.tamor-sync.test", url, *extra);
  tamorlink::http_url_pattern_match("https://exact.test:*", url);
  tamorlink::opener_url_pattern_match("mailto:*", url);
  tamorlink::path_glob_match("/a/**/b?c*", url, true);
  if (!admitted) return 0;

  CurlUrl parsed;
  if (curl_url_set(parsed.handle, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) std::abort();
  const std::string host = tamorlink::lower(parsed.part(CURLUPART_HOST));
  const std::string suffix = ".tamor-sync.test";
  if (host.size() <= suffix.size() || !host.ends_with(suffix)) std::abort();
  if (tamorlink::lower(parsed.part(CURLUPART_SCHEME)) != "https") std::abort();
  const std::string port = parsed.part(CURLUPART_PORT);
  if (!port.empty() && port != "443" && port != "8443") std::abort();
  return 0;
}
