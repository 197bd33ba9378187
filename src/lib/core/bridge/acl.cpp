/*
 * Turns the permission configuration into lookup tables and answers from them whether a command
 * may run for a given window, webview and page origin. Loading is strict: an unknown key, a wrong
 * type or a scope number without a scope throws, so no half-read configuration comes into use.
 * Grants are stored under the full command name, and admit looks at the denied table before the
 * allowed one. An admission carries pointers into the authority's own scope tables, so nothing is
 * copied per call.
 */
#include "acl.hpp"

#include "scope.hpp"

#include <initializer_list>
#include <stdexcept>

namespace tamorlink {

namespace {

using nlohmann::json;

// The set whose commands are called by their bare names.
constexpr const char* kOwnSet = "own";

[[noreturn]] void malformed(const std::string& what) {
  throw std::runtime_error("permission configuration: " + what);
}

// Checks for unknown keys only; whether a needed key is present is left to the caller. A
// misspelled "deny" thus stops the load instead of quietly dropping a limit.
void expect_keys(const json& object, std::initializer_list<const char*> known, const std::string& where) {
  if (!object.is_object()) malformed(where + " is not an object");
  for (const auto& item : object.items()) {
    bool found = false;
    for (const char* k : known) found = found || item.key() == k;
    if (!found) malformed("unknown key \"" + item.key() + "\" in " + where);
  }
}

// Accepts printable ASCII without blanks. '|' and ':' are kept out because they separate the parts
// of "plugin:set|name", and a name holding them could pass for a command of another set.
bool is_plain_name(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f || c == '|' || c == ':') return false;
  }
  return true;
}

std::vector<std::string> string_list(const json& value, const std::string& where) {
  if (!value.is_array()) malformed(where + " is not a list");
  std::vector<std::string> out;
  for (const auto& item : value) {
    if (!item.is_string()) malformed(where + " holds a non-string");
    out.push_back(item.get<std::string>());
  }
  return out;
}

// Each entry must hold exactly one key, "path" or "url", with a text value. The whole object is
// kept, so the kind of pattern stays known to whoever reads the scope.
std::vector<json> scope_entries(const json& value, const std::string& where) {
  if (!value.is_array()) malformed(where + " is not a list");
  std::vector<json> out;
  for (const auto& entry : value) {
    if (!entry.is_object() || entry.size() != 1) malformed(where + ": an entry is not a one-key object");
    const auto first = entry.begin();
    const std::string& key = first.key();
    const json& pattern = first.value();
    if ((key != "path" && key != "url") || !pattern.is_string())
      malformed(where + ": an entry is neither {\"path\": text} nor {\"url\": text}");
    out.push_back(entry);
  }
  return out;
}

// Both lists are optional, and a missing one is the same as an empty one.
Scope parse_scope(const json& value, const std::string& where) {
  expect_keys(value, {"allow", "deny"}, where);
  Scope scope;
  if (value.contains("allow")) scope.allow = scope_entries(value.at("allow"), where + " allow");
  if (value.contains("deny")) scope.deny = scope_entries(value.at("deny"), where + " deny");
  return scope;
}

// At most 19 digits are taken: the largest such number, 9999999999999999999, is still below 2^64 -
// 1 (18446744073709551615), so the sum below cannot overflow. Signs and blanks fail as non-digits.
std::uint64_t parse_scope_number(const std::string& text) {
  if (text.empty() || text.size() > 19) malformed("scope number \"" + text + "\"");
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') malformed("scope number \"" + text + "\"");
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

// One group of the allowed or denied list: a set, its grant and its commands.
void parse_group(const json& group, const std::map<std::uint64_t, Scope>& scopes,
                 std::map<std::string, std::vector<Grant>>& table) {
  expect_keys(group, {"set", "local", "windows", "webviews", "commands"}, "a command group");
  if (!group.contains("set") || !group["set"].is_string() || !is_plain_name(group["set"].get<std::string>()))
    malformed("a command group without a valid \"set\"");
  const std::string set = group["set"].get<std::string>();
  const std::string where = "set \"" + set + "\"";
  if (!group.contains("local") || !group["local"].is_boolean()) malformed(where + " without \"local\"");
  if (!group.contains("windows")) malformed(where + " without \"windows\"");

  // The origin flag and label patterns are shared by the whole group. Each command gets its own
  // copy of this grant, so a scope set for one does not carry over to the next.
  Grant base;
  base.local = group["local"].get<bool>();
  base.window_patterns = string_list(group["windows"], where + " windows");
  if (group.contains("webviews")) base.webview_patterns = string_list(group["webviews"], where + " webviews");

  if (!group.contains("commands") || !group["commands"].is_array()) malformed(where + " without \"commands\"");
  for (const auto& entry : group["commands"]) {
    Grant grant = base;
    std::string name;
    if (entry.is_string()) {
      name = entry.get<std::string>();
    } else {
      expect_keys(entry, {"name", "scope"}, where + " command entry");
      if (!entry.contains("name") || !entry["name"].is_string()) malformed(where + ": a command without a name");
      name = entry["name"].get<std::string>();
      if (entry.contains("scope")) {
        // The JSON parser stores non-negative whole numbers as unsigned, so -1 and 1.5 are both
        // refused here.
        if (!entry["scope"].is_number_unsigned()) malformed(where + " " + name + ": scope is not a number");
        grant.scope = entry["scope"].get<std::uint64_t>();
        // A dangling number would silently admit the command without its limits.
        if (!scopes.count(*grant.scope))
          malformed(where + " " + name + ": no command scope " + std::to_string(*grant.scope));
      }
    }
    if (!is_plain_name(name)) malformed(where + ": command name \"" + name + "\"");
    // "mkdir" in set "fs" becomes "plugin:fs|mkdir", the form command_set_of takes apart again,
    // while a command of the "own" set keeps its bare name.
    const std::string full = set == kOwnSet ? name : "plugin:" + set + "|" + name;
    // One command may appear in several groups. Its grants keep the order of the configuration,
    // which matters because admit stops at the first match.
    table[full].push_back(std::move(grant));
  }
}

void parse_table(const json& config, const char* key, const std::map<std::uint64_t, Scope>& scopes,
                 std::map<std::string, std::vector<Grant>>& table) {
  // A missing list leaves its table empty; without "allowed" every command is refused.
  if (!config.contains(key)) return;
  const json& groups = config.at(key);
  if (!groups.is_array()) malformed(std::string("\"") + key + "\" is not a list");
  for (const auto& group : groups) parse_group(group, scopes, table);
}

// The origin must agree, and then a single match among the window or the webview patterns is
// enough. A grant with both lists empty matches nothing.
bool grant_matches(const Grant& grant, const std::string& window_label, const std::string& webview_label,
                   bool local) {
  if (grant.local != local) return false;
  for (const auto& pattern : grant.window_patterns) {
    if (label_glob_match(pattern, window_label)) return true;
  }
  for (const auto& pattern : grant.webview_patterns) {
    if (label_glob_match(pattern, webview_label)) return true;
  }
  return false;
}

}  // namespace

// Command scopes have to be read before the two command lists, because parse_group checks each
// scope number against them. "about" is accepted but not read.
PermissionAuthority PermissionAuthority::from_json(const nlohmann::json& config) {
  expect_keys(config, {"about", "allowed", "denied", "command_scopes", "global_scopes"}, "the configuration");
  PermissionAuthority authority;

  if (config.contains("command_scopes")) {
    const json& scopes = config.at("command_scopes");
    if (!scopes.is_object()) malformed("\"command_scopes\" is not an object");
    for (const auto& [key, value] : scopes.items())
      authority.command_scopes_[parse_scope_number(key)] = parse_scope(value, "command scope " + key);
  }
  if (config.contains("global_scopes")) {
    const json& scopes = config.at("global_scopes");
    if (!scopes.is_object()) malformed("\"global_scopes\" is not an object");
    for (const auto& [key, value] : scopes.items()) {
      // Own commands have no set name in admit's lookup, so a global scope for "own" would never
      // be applied; it is refused instead of being ignored.
      if (!is_plain_name(key) || key == kOwnSet) malformed("global scope for \"" + key + "\"");
      authority.global_scopes_[key] = parse_scope(value, "global scope " + key);
    }
  }
  parse_table(config, "allowed", authority.command_scopes_, authority.allowed_);
  parse_table(config, "denied", authority.command_scopes_, authority.denied_);
  return authority;
}

// The first allowed grant that matches decides, and its scope is the one handed out; scopes of
// later matching grants are not added to it. A command in neither table is refused.
std::optional<Admission> PermissionAuthority::admit(const std::string& command, const std::string& window_label,
                                                    const std::string& webview_label, bool local) const {
  // One matching denial refuses the command, whatever the allowed list says.
  if (const auto denied = denied_.find(command); denied != denied_.end()) {
    for (const Grant& grant : denied->second) {
      if (grant_matches(grant, window_label, webview_label, local)) return std::nullopt;
    }
  }
  const auto allowed = allowed_.find(command);
  if (allowed == allowed_.end()) return std::nullopt;
  for (const Grant& grant : allowed->second) {
    if (!grant_matches(grant, window_label, webview_label, local)) continue;
    Admission admission;
    if (grant.scope) {
      const auto scope = command_scopes_.find(*grant.scope);
      if (scope != command_scopes_.end()) admission.command_scope = &scope->second;
    }
    const std::string set = command_set_of(command);
    // The set is empty for an own command, which then gets no global scope.
    if (const auto global = global_scopes_.find(set); !set.empty() && global != global_scopes_.end())
      admission.global_scope = &global->second;
    return admission;
  }
  return std::nullopt;
}

std::string PermissionAuthority::refusal_text(const std::string& command) {
  return "Command " + command + " not allowed by ACL";
}

// For "plugin:fs|mkdir" the prefix is 7 characters long and the bar stands at 9, so 2 characters
// from position 7 give "fs". Text with the prefix but no bar counts as having no set.
std::string command_set_of(const std::string& command) {
  static constexpr std::string_view prefix = "plugin:";
  if (command.compare(0, prefix.size(), prefix) != 0) return "";
  const std::size_t bar = command.find('|', prefix.size());
  if (bar == std::string::npos) return "";
  return command.substr(prefix.size(), bar - prefix.size());
}

bool label_glob_match(const std::string& pattern, const std::string& label) {
  return wildcard_match(pattern, label, true, false);
}

}  // namespace tamorlink
