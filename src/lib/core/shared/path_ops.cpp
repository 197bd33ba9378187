/*
 * Works on the text of a path alone, apart from the working folder: symbolic links are not
 * followed and the path need not exist. The joining functions build one string and hand it to
 * lexical_normalize, which keeps a stack of components. parent_of and last_component do not
 * normalise, they only cut trailing separators, so the last component of "a/.." is "..".
 */
#include "path_ops.hpp"

#include <algorithm>
#include <filesystem>

#include "text.hpp"

namespace tamorlink {
namespace {

// Stops at one character, so "///" ends as "/" and not as an empty path.
std::string_view strip_trailing_separators(std::string_view p) {
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  return p;
}

}  // namespace

std::string lexical_normalize(std::string_view path) {
  const bool absolute = !path.empty() && path.front() == '/';
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  // i may equal the size, after a trailing "/" or for an empty path; that pass sees an empty part
  // and adds nothing.
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (part.empty() || part == ".") {
      // nothing
    } else if (part == "..") {
      // A kept ".." is not cancelled by the next one: "../.." stays whole, and "a/../../b" becomes
      // "../b".
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (!absolute)
        parts.push_back(part);
    } else {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '/';
    out += parts[k];
  }
  if (out.empty()) return std::string(".");
  return out;
}

std::string normalize_absolute_path(std::string_view path, std::string_view base) {
  // The leading "/" makes a relative base absolute too: "x" against "srv" gives "/srv/x". Doubled
  // separators collapse in the normalising.
  std::string combined = "/";
  if (path.empty() || path.front() != '/') combined.append(base).append("/");
  combined.append(path);
  return lexical_normalize(combined);
}

bool has_parent_component(std::string_view path) {
  const auto parts = split(path, '/');
  return std::find(parts.begin(), parts.end(), std::string_view("..")) != parts.end();
}

std::string join_paths(const std::vector<std::string>& segments) {
  std::string joined;
  for (const auto& s : segments) {
    if (s.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += s;
  }
  return lexical_normalize(joined);
}

std::string resolve_paths(const std::vector<std::string>& segments) {
  std::string resolved;
  // Walks from the end and stops at the first absolute segment: "a", "/b", "c" gives "/b/c", and
  // "a" is not looked at.
  for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
    if (it->empty()) continue;
    resolved = resolved.empty() ? *it : *it + "/" + resolved;
    if (it->front() == '/') return lexical_normalize(resolved);
  }
  const std::string cwd = std::filesystem::current_path().string();
  return lexical_normalize(resolved.empty() ? cwd : cwd + "/" + resolved);
}

std::optional<std::string> parent_of(std::string_view path) {
  path = strip_trailing_separators(path);
  if (path.empty() || path == "/") return std::nullopt;
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  std::string_view parent = strip_trailing_separators(path.substr(0, slash));
  // For "/a" nothing is left before the slash, which means the root.
  if (parent.empty()) return "/";
  return std::string(parent);
}

std::optional<std::string> last_component(std::string_view path) {
  path = strip_trailing_separators(path);
  if (path.empty() || path == "/") return std::nullopt;
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::optional<std::string> extension_of(std::string_view path) {
  auto name = last_component(path);
  // The last dot of ".." is at position 1, so without this test it would yield an empty extension.
  // "a." does yield an empty one, not nullopt.
  if (!name || *name == "..") return std::nullopt;
  const auto dot = name->rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return name->substr(dot + 1);
}

}  // namespace tamorlink
