/*
 * Puts the application's real folders into scope patterns, one at a time or throughout a
 * permissions document. The document walk changes a copy and passes over parts of an unexpected
 * shape without reporting them.
 */
#include <utility>

#include "acl.hpp"
#include "app_context.hpp"
#include "scope.hpp"

namespace tamorlink {

namespace {

// The folder's own text must match literally, even when it holds a wildcard character.
std::string escape_glob(const std::string& text) {
  std::string out;
  for (char c : text) {
    // The backslash is the escape sign, so it needs escaping itself: a folder "/a*b" becomes
    // "/a\*b".
    if (c == '*' || c == '?' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace

std::string resolve_placeholders(const std::string& pattern, const AppFolders& folders) {
  const std::pair<std::string_view, const std::string*> placeholders[] = {
      {"$APPDATA", &folders.app_data},
      {"$TEMP", &folders.temp},
  };
  for (const auto& [name, folder] : placeholders) {
    if (pattern.compare(0, name.size(), name) != 0) continue;
    // The name must be the whole first component; otherwise "$TEMPLATE/x" would be read as $TEMP
    // followed by "LATE/x".
    if (pattern.size() != name.size() && pattern[name.size()] != '/') continue;
    // An unknown or relative folder leaves the pattern unresolved, and such a pattern matches
    // nothing; it must never widen to "/".
    if (folder->empty() || folder->front() != '/') return pattern;
    const std::string base = escape_glob(normalize_absolute_path(*folder));
    const std::string rest = pattern.substr(name.size());
    // Joining the root with "/x" would give "//x", so the rest stands alone.
    if (base == "/") return rest.empty() ? base : rest;
    return base + rest;
  }
  return pattern;
}

nlohmann::json resolve_scope_placeholders(const nlohmann::json& config, const AppFolders& folders) {
  nlohmann::json out = config;
  for (const char* table : {"command_scopes", "global_scopes"}) {
    if (!out.is_object() || !out.contains(table) || !out[table].is_object()) continue;
    for (auto& item : out[table].items()) {
      nlohmann::json& scope = item.value();
      if (!scope.is_object()) continue;
      for (const char* list : {"allow", "deny"}) {
        if (!scope.contains(list) || !scope[list].is_array()) continue;
        for (auto& entry : scope[list]) {
          // Only a string under "path" in an object entry is rewritten; an entry that is a plain
          // string keeps its placeholder.
          if (entry.is_object() && entry.contains("path") && entry["path"].is_string())
            entry["path"] = resolve_placeholders(entry["path"].get<std::string>(), folders);
        }
      }
    }
  }
  return out;
}

}  // namespace tamorlink
