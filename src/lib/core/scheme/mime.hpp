#pragma once
#include <string>
#include <string_view>

namespace tamorlink {

// Type named by the leading bytes (images, fonts, archives, WebAssembly, PDF, audio/video,
// HTML and XML text); "text/plain" or "application/octet-stream" when nothing matches.
std::string sniff_mime(std::string_view leading_bytes);

// The own scheme's ending table; anything else is "text/html". Case-sensitive.
std::string own_scheme_mime_for_path(std::string_view path);

// The file-serving scheme's ending table (case-insensitive); empty when the ending is unknown.
std::string file_scheme_mime_for_path(std::string_view path);

}  // namespace tamorlink
