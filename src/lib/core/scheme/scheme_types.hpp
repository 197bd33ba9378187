#pragma once
// Request and response of the host's URI schemes, independent of the webview.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "unique_fd.hpp"

namespace tamorlink {

struct Header {
  std::string name;
  std::string value;
};

// A slice of a file on disk, streamed by the webview layer instead of being read into memory;
// from the descriptor that was checked, never by opening the path again.
struct FileSlice {
  std::shared_ptr<const UniqueFd> fd;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct SchemeResponse {
  int status = 200;
  std::vector<Header> headers;  // Content-Type is one of them when present
  std::string body;             // bytes; ignored when file is set
  std::optional<FileSlice> file;

  // Value of the first header with this name (case-insensitive), if any.
  std::optional<std::string> header(std::string_view name) const;
};

// Percent-decoding of a URI path: "%XY" becomes the byte XY; a "%" not followed by two hex
// digits stays as it is. The result is raw bytes.
std::string percent_decode(std::string_view text);

// The bytes read as UTF-8; each invalid sequence (maximal subpart) becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace tamorlink
