#pragma once
// The file name under which another application sees a stored document: valid on Windows, at
// most 255 UTF-16 units, ending in the document's type when it has one, otherwise as close to
// the name the user knows as possible.
#include <optional>
#include <string>

namespace tamorlink::file_opening {

inline constexpr const char kInvalidFileType[] = "Invalid document file type.";

// UTF-8 in and out. Nothing when `file_type` is present but not 1 to 10 ASCII letters or
// digits (the reply is then kInvalidFileType). Invalid UTF-8 counts as U+FFFD.
std::optional<std::string> safe_display_name(const std::string& file_name, const std::optional<std::string>& file_type,
                                             const std::string& checksum);

// The name cut to `max_bytes` of UTF-8 where the file system counts bytes: the stem is cut at
// a character boundary, a type suffix ("." and 1 to 10 ASCII letters or digits at the end)
// stays, and trailing full stops and blanks of the stem go again.
std::string fit_name_bytes(const std::string& name, std::size_t max_bytes = 255);

}  // namespace tamorlink::file_opening
