#pragma once
// Lexical POSIX path operations behind the path command set. Nothing here touches the disk
// except resolve_paths, which reads the working folder.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamorlink {

// "." and ".." resolved, separators collapsed, no trailing separator; "" becomes ".".
// ".." above the root stays at the root; leading ".." of a relative path are kept.
std::string lexical_normalize(std::string_view path);

// Absolute and normalised as above; a relative path is taken against base (itself made
// absolute). The one normaliser every path check goes through.
std::string normalize_absolute_path(std::string_view path, std::string_view base = "/");

// True when the path as given (before normalising) has a ".." component.
bool has_parent_component(std::string_view path);

// The non-empty segments joined with "/", then normalised; "." when there are none.
std::string join_paths(const std::vector<std::string>& segments);

// From the last absolute segment on (the working folder when none is absolute), normalised.
std::string resolve_paths(const std::vector<std::string>& segments);

// The folder part, as POSIX dirname; nullopt for "" and "/".
std::optional<std::string> parent_of(std::string_view path);

// The last component (trailing separators ignored); nullopt for "" and "/".
std::optional<std::string> last_component(std::string_view path);

// Text after the last "." of the last component; nullopt when it has none or is a dot file.
std::optional<std::string> extension_of(std::string_view path);

}  // namespace tamorlink
