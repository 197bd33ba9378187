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

// A text, then `length` bytes of the file from `offset`.
struct FilePiece {
  std::string text;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// Texts and slices of one file in turn (the parts of a multipart answer), streamed like a
// single slice: nothing of the file is read before the webview asks for it.
struct FileParts {
  std::shared_ptr<const UniqueFd> fd;
  std::vector<FilePiece> pieces;

  std::uint64_t size() const;
};

struct SchemeResponse {
  int status = 200;
  std::vector<Header> headers;  // Content-Type is one of them when present
  std::string body;             // bytes; ignored when file or parts is set
  std::optional<FileSlice> file;
  std::optional<FileParts> parts;

  // Value of the first header with this name (case-insensitive), if any.
  std::optional<std::string> header(std::string_view name) const;
};

// Percent-decoding of a URI path: "%XY" becomes the byte XY; a "%" not followed by two hex
// digits stays as it is. The result is raw bytes.
std::string percent_decode(std::string_view text);

// The bytes read as UTF-8; each invalid sequence (maximal subpart) becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace tamorlink
