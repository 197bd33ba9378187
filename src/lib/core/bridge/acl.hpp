#pragma once
// The permission authority: which command the page may call, with which scopes.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "paths.hpp"

namespace tamorlink {

struct Scope {
  std::vector<nlohmann::json> allow;  // {"path": ...} or {"url": ...}
  std::vector<nlohmann::json> deny;
};

struct Grant {
  bool local = true;
  std::vector<std::string> window_patterns;
  std::vector<std::string> webview_patterns;
  std::optional<std::uint64_t> scope;
};

struct Admission {
  const Scope* command_scope = nullptr;  // nullptr: none
  const Scope* global_scope = nullptr;   // the set's global scope, nullptr: none
};

class PermissionAuthority {
 public:
  // Built from the compiled permission configuration (JSON text) with placeholders
  // ($APPDATA, $TEMP) already resolved by the caller (resolve_scope_placeholders).
  // Throws std::runtime_error when the configuration is malformed.
  static PermissionAuthority from_json(const nlohmann::json& config);

  // nullopt: refused. A local grant matches only the host's own pages, a non-local one only
  // remote pages. The returned pointers stay valid as long as this authority lives.

  std::optional<Admission> admit(const std::string& command, const std::string& window_label,
                                 const std::string& webview_label, bool local) const;

  const std::map<std::string, std::vector<Grant>>& allowed() const { return allowed_; }

  static std::string refusal_text(const std::string& command);  // "Command X not allowed by ACL"

 private:
  std::map<std::string, std::vector<Grant>> allowed_;
  std::map<std::string, std::vector<Grant>> denied_;
  std::map<std::uint64_t, Scope> command_scopes_;
  std::map<std::string, Scope> global_scopes_;
};

// Set name of a command: "fs" for "plugin:fs|mkdir", "" for an own command.
std::string command_set_of(const std::string& command);

// Glob over labels ("main" matches exactly "main").
bool label_glob_match(const std::string& pattern, const std::string& label);

// The configuration with every "path" pattern of its scopes passed through
// resolve_placeholders (app_context.hpp).
nlohmann::json resolve_scope_placeholders(const nlohmann::json& config, const AppFolders& folders);

}  // namespace tamorlink
