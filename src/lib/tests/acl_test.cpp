/*
 * Checks which commands, paths and addresses a permission table lets through. The table tests load
 * the configuration from the source tree, fill in fixed domains and folders, and share the one
 * resulting authority. Those about reach work in two steps: admit decides by command name, window,
 * webview and page origin, and a scope check then judges the concrete path or URL with the scopes
 * the admission carries. The remaining tests use small inline configurations and direct calls to
 * pin down denials, malformed input, command names, label patterns and placeholders.
 */
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "acl.hpp"
#include "app_context.hpp"
#include "scope.hpp"

using nlohmann::json;
using namespace tamorlink;
using namespace std::string_literals;

namespace {

const std::string kAppData = "/home/crew/.local/share/de.tamor.TamorLink";
const std::string kTemp = "/tmp";

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not expanded again. The searched text must not be empty: find matches it at every position and
// the loop would not end.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The home folder is filled in as well, so the placeholder case in which $HOME stays as it is
// shows that the name is left alone, not that its folder was unknown.
AppFolders test_folders() {
  AppFolders folders;
  folders.app_data = kAppData;
  folders.app_local_data = "/home/crew/.local/state/de.tamor.TamorLink";
  folders.temp = kTemp;
  folders.home = "/home/crew";
  return folders;
}

// The shipped configuration, with the build's domain settings and the folders filled in.
const PermissionAuthority& shipped() {
  // Built on the first call and kept for the rest of the run. If loading throws, the static stays
  // uninitialised and the next test that asks for it tries again.
  static const PermissionAuthority authority = [] {
    std::ifstream in(std::string(TAMORLINK_SOURCE_DIR) + "/config/permissions.json");
    std::stringstream text;
    // A file that could not be opened leaves this text empty, and json::parse then throws instead
    // of giving an empty table.
    text << in.rdbuf();
    // The domain markers are replaced in the raw text, so their values must not need JSON
    // escaping. Folder placeholders are resolved later, on the parsed tree, where this limit does
    // not apply.
    std::string config = replace_all(text.str(), "@TAMORLINK_HTTP_DOMAIN_1@", "tamor-sync.test");
    config = replace_all(config, "@TAMORLINK_HTTP_DOMAIN_2@", "tamorlink.test");
    return PermissionAuthority::from_json(resolve_scope_placeholders(json::parse(config), test_folders()));
  }();
  return authority;
}

std::vector<std::string> set_commands(const std::string& set, const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& n : names) out.push_back(set.empty() ? n : "plugin:" + set + "|" + n);
  return out;
}

// Every name the main window may call.
std::vector<std::string> expected_commands() {
  // Kept by hand, apart from the configuration: a command added or dropped there fails the first
  // table test until this list and the total of 129 are changed too.
  std::vector<std::vector<std::string>> groups = {
      set_commands("", {"acknowledge_locations", "can_open_file_with", "check_location_access",
                        "get_current_location", "get_pending_locations", "open_local_file_with",
                        "open_location_settings", "request_location_access", "start_location_stream",
                        "stop_location_stream"}),
      set_commands("app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
                           "supports_multiple_windows", "version", "framework_version"}),
      set_commands("event", {"emit", "emit_to", "listen", "unlisten"}),
      set_commands("image", {"from_bytes", "from_path", "new", "rgba", "size"}),
      set_commands("menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
                            "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
                            "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
                            "set_checked", "set_enabled", "set_icon", "set_text", "text"}),
      set_commands("path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                            "resolve_directory"}),
      set_commands("resources", {"close"}),
      set_commands("tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                            "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
                            "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}),
      set_commands("webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}),
      set_commands("window",
                   {"activity_name", "available_monitors", "close", "current_monitor", "cursor_position", "destroy",
                    "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top",
                    "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable",
                    "is_maximized", "is_minimizable", "is_minimized", "is_resizable", "is_visible",
                    "monitor_from_point", "outer_position", "outer_size", "primary_monitor", "scale_factor",
                    "scene_identifier", "set_fullscreen", "theme", "title"}),
      set_commands("device-info", {"get_battery_info"}),
      set_commands("sql", {"close", "execute", "load", "select"}),
      set_commands("opener", {"open_url", "reveal_item_in_dir"}),
      set_commands("http", {"fetch", "fetch_cancel", "fetch_cancel_body", "fetch_read_body", "fetch_read_body_to_file",
                            "fetch_send"}),
      set_commands("fs", {"copy_file", "exists", "lstat", "mkdir", "open", "read_dir", "remove", "rename", "stat",
                          "write", "write_text_file"}),
  };
  std::vector<std::string> all;
  for (const auto& g : groups) all.insert(all.end(), g.begin(), g.end());
  return all;
}

// Takes the value of the first member of each entry whatever its key is, so path and url scopes
// can be compared by the same code. An entry must therefore hold at least one member, and the
// first must be a string. A null scope gives an empty list.
std::vector<std::string> patterns_of(const Scope* scope) {
  std::vector<std::string> out;
  if (scope == nullptr) return out;
  for (const auto& entry : scope->allow) out.push_back(entry.begin().value().get<std::string>());
  return out;
}

// A scope check answers nullopt when it admits and the message when it refuses, so a refusal has
// to match in its wording too, not just in the decision.
void expect_verdict(const std::optional<std::string>& refusal, bool admitted, const std::string& refusal_text) {
  if (admitted) {
    EXPECT_EQ(refusal, std::nullopt);
  } else {
    EXPECT_EQ(refusal, refusal_text);
  }
}

}  // namespace

TEST(PermissionTable, AdmitsExactlyTheListedCommandsForTheMainWindow) {
  const auto expected = expected_commands();
  // The sizes close the proof from the other side: 129 distinct names that are all found in a
  // table of 129 leave no room for a name that is not listed here.
  ASSERT_EQ(expected.size(), 129u);
  ASSERT_EQ(std::set<std::string>(expected.begin(), expected.end()).size(), 129u);
  EXPECT_EQ(shipped().allowed().size(), 129u);
  for (const auto& name : expected) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(shipped().admit(name, "main", "main", true).has_value());
    const auto it = shipped().allowed().find(name);
    // Has to be an ASSERT, which leaves the test: the next lines dereference the iterator and the
    // first grant.
    ASSERT_NE(it, shipped().allowed().end());
    // A second grant could open the command to another window while the admit check above still
    // passed.
    ASSERT_EQ(it->second.size(), 1u);
    const Grant& grant = it->second.front();
    EXPECT_TRUE(grant.local);
    EXPECT_EQ(grant.window_patterns, std::vector<std::string>{"main"});
    EXPECT_TRUE(grant.webview_patterns.empty());
  }
}

// Covers commands the table leaves out, changed case, a missing or doubled letter, a blank at
// either end, damaged prefixes and separators, the empty name and a bare "*".
// "plugin:app|framework-version" is refused although framework_version is listed, so hyphen and
// underscore do not count as equal.
TEST(PermissionTable, RefusesNamesOutsideTheTable) {
  for (const std::string name : {
           "plugin:fs|read_text_file", "plugin:fs|create", "plugin:fs|read_file", "plugin:fs|truncate",
           "plugin:geolocation|get_current_position", "plugin:log|log", "plugin:window-state|save_window_state",
           "plugin:window|set_title", "plugin:sql|unknown",
           "Can_open_file_with", "GET_PENDING_LOCATIONS", "get_pending_location", "get_pending_locationss",
           "plugin:fs|mkdir ", " plugin:fs|mkdir", "plugin:FS|mkdir", "plugin:fs|Mkdir", "plugin:fs:mkdir",
           "fs|mkdir", "mkdir", "plugin:|mkdir", "plugin:fs|", "plugin:app|framework-version",
           "plugin:own|get_pending_locations", "", "*"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(shipped().admit(name, "main", "main", true).has_value());
  }
}

TEST(PermissionTable, RefusesOtherWindowsAndRemotePages) {
  struct Case {
    std::string window, webview;
    bool local, admitted;
  };
  // "Main", "main2" and "mai" show that a label without wildcards must match as a whole and in its
  // exact case.
  const std::vector<Case> cases = {
      {"main", "main", true, true},
      {"main", "other", true, true},  // the window pattern decides
      {"main", "", true, true},
      {"main", "main", false, false},  // remote page in the right window
      {"Main", "main", true, false},
      {"main2", "main", true, false},
      {"mai", "main", true, false},
      {"", "main", true, false},  // the webview label alone is not enough: no webview patterns
      {"settings", "settings", true, false},
  };
  // One command without a set, one with path scopes and one with url scopes go through the same
  // cases, since the decision about the window must not depend on the scope.
  for (const std::string command : {"get_pending_locations", "plugin:fs|mkdir", "plugin:http|fetch"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(command + " from " + c.window + "/" + c.webview + (c.local ? " local" : " remote"));
      EXPECT_EQ(shipped().admit(command, c.window, c.webview, c.local).has_value(), c.admitted);
    }
  }
}

// The text is formed from the requested name, prefix included, and not from the table:
// get_pending_locations is granted to the main window and still gets the same wording.
TEST(PermissionTable, RefusalText) {
  EXPECT_EQ(PermissionAuthority::refusal_text("get_pending_locations"),
            "Command get_pending_locations not allowed by ACL");
  EXPECT_EQ(PermissionAuthority::refusal_text("plugin:fs|read_text_file"),
            "Command plugin:fs|read_text_file not allowed by ACL");
}

// An admission carries up to two scopes, the command's own, found by its number, and one shared by
// the whole set. "plugin:http|fetch" has number 1 and no shared scope, "plugin:fs|open" has no
// number and lives on the shared data folder, and "plugin:fs|remove" has both.
TEST(PermissionTable, ScopesHandedToEachCommand) {
  const std::string A = kAppData;
  const std::vector<std::string> https = {"https://*.tamor-sync.test", "https://*.tamorlink.test"};
  const std::vector<std::string> fs_global = {A + "/data", A + "/data/**"};
  const std::vector<std::string> opener_global = {"mailto:*", "tel:*", "http://*", "https://*"};
  struct Case {
    std::string command;
    std::optional<std::uint64_t> number;
    std::vector<std::string> command_scope;
    std::vector<std::string> global_scope;
  };
  const std::vector<Case> cases = {
      {"plugin:http|fetch", 1, https, {}},
      {"plugin:http|fetch_cancel", 2, https, {}},
      {"plugin:http|fetch_cancel_body", 3, https, {}},
      {"plugin:http|fetch_read_body", 4, https, {}},
      {"plugin:http|fetch_send", 5, https, {}},
      {"plugin:http|fetch_read_body_to_file", 14, {A + "/data", A + "/data/**"}, {}},
      {"plugin:fs|remove", 6, {A, A + "/**"}, fs_global},
      {"plugin:fs|exists", 7, {A, A + "/**"}, fs_global},
      {"plugin:fs|read_dir", 8, {A, A + "/**"}, fs_global},
      {"plugin:fs|lstat", 9, {A, A + "/**"}, fs_global},
      {"plugin:fs|write_text_file", 10, {A + "/data", A + "/data/**"}, fs_global},
      {"plugin:fs|copy_file", 11, {A, A + "/**", "/tmp", "/tmp/**"}, fs_global},
      {"plugin:fs|stat", 12, {A, A + "/**"}, fs_global},
      {"plugin:fs|mkdir", 13, {A + "/data", A + "/data/**", A + "/databases", A + "/databases/**"}, fs_global},
      {"plugin:fs|open", std::nullopt, {}, fs_global},
      {"plugin:fs|rename", std::nullopt, {}, fs_global},
      {"plugin:fs|write", std::nullopt, {}, fs_global},
      {"plugin:opener|open_url", std::nullopt, {}, opener_global},
      {"plugin:opener|reveal_item_in_dir", std::nullopt, {}, opener_global},
      {"get_pending_locations", std::nullopt, {}, {}},
      {"plugin:sql|execute", std::nullopt, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(shipped().allowed().at(c.command).front().scope, c.number);
    const auto admission = shipped().admit(c.command, "main", "main", true);
    ASSERT_TRUE(admission.has_value());
    // The pointer is compared apart from the patterns, because patterns_of gives the same empty
    // list for a null scope and for a scope that allows nothing.
    EXPECT_EQ(admission->command_scope != nullptr, c.number.has_value());
    EXPECT_EQ(patterns_of(admission->command_scope), c.command_scope);
    EXPECT_EQ(admission->global_scope != nullptr, !c.global_scope.empty());
    EXPECT_EQ(patterns_of(admission->global_scope), c.global_scope);
    // With empty deny lists the patterns compared above describe the whole reach of the command.
    for (const Scope* s : {admission->command_scope, admission->global_scope}) {
      if (s != nullptr) {
        EXPECT_TRUE(s->deny.empty());
      }
    }
  }
}

// Who may touch what in the application data and temporary folders.
TEST(PermissionTable, FileSystemReach) {
  // The order gives the letters in the rows their meaning, so a command inserted here shifts every
  // row. Counted from zero, letter 5 is copy_file, which alone reaches the temporary folder, and
  // letter 6 is mkdir, the last one that reaches the databases folder.
  const std::vector<std::string> commands = {
      "fs|remove", "fs|exists",          "fs|read_dir", "fs|lstat",  "fs|stat",  "fs|copy_file",
      "fs|mkdir",  "fs|write_text_file", "fs|open",     "fs|rename", "fs|write", "http|fetch_read_body_to_file"};
  const std::string A = kAppData;
  struct Row {
    std::string path;
    std::string admitted;  // one Y/N per command above
  };
  // One matching scope is enough: mkdir reaches the databases folder by its own scope although the
  // shared fs scope lacks it. Paths are normalised before matching, so "/data/../databases/x" is
  // judged as "/databases/x", while "/data/../../escape" ends up beside the application folder and
  // is refused. "dataX" and "/tmpfoo" show that a folder must match as a whole segment. The row
  // with the NUL needs the s suffix, as a plain literal would end there when converted to a
  // string.
  const std::vector<Row> rows = {
      {A, "YYYYYYNNNNNN"},
      {A + "/settings.json", "YYYYYYNNNNNN"},
      {A + "/logs/today.log", "YYYYYYNNNNNN"},
      {A + "/.cache", "YYYYYYNNNNNN"},
      {A + "/data", "YYYYYYYYYYYY"},
      {A + "/data/", "YYYYYYYYYYYY"},
      {A + "/data/0f3a9c", "YYYYYYYYYYYY"},
      {A + "/data/sub/.partial", "YYYYYYYYYYYY"},
      {A + "/databases", "YYYYYYYNNNNN"},
      {A + "/databases/tamorlink-ownerships.db", "YYYYYYYNNNNN"},
      {A + "/data/../databases/x", "YYYYYYYNNNNN"},
      {A + "/databasesX/y", "YYYYYYNNNNNN"},
      {A + "/dataX", "YYYYYYNNNNNN"},
      {A + "/data/../../escape", "NNNNNNNNNNNN"},
      {A + "/../de.tamor.TamorLink/data/x", "YYYYYYYYYYYY"},
      {"/home/crew/.local/share", "NNNNNNNNNNNN"},
      {"/home/crew/.local/share/de.tamor.TamorLinkX/data/a", "NNNNNNNNNNNN"},
      {"/tmp", "NNNNNYNNNNNN"},
      {"/tmp/download.part", "NNNNNYNNNNNN"},
      {"/tmp/a/b/c", "NNNNNYNNNNNN"},
      {"/tmpfoo/x", "NNNNNNNNNNNN"},
      {"/etc/passwd", "NNNNNNNNNNNN"},
      {"/", "NNNNNNNNNNNN"},
      {"data/x", "NNNNNNNNNNNN"},  // relative: the command must resolve it against its base first
      // Outside once the system call stops at the NUL, inside after normalising.
      {"/etc/passwd\0/../.."s + A + "/data/x", "NNNNNNNNNNNN"},
  };
  for (const auto& row : rows) {
    // A row that is too short would be read past its end by the index below.
    ASSERT_EQ(row.admitted.size(), commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i) {
      const std::string command = "plugin:" + commands[i];
      SCOPED_TRACE(command + " " + row.path);
      const auto admission = shipped().admit(command, "main", "main", true);
      ASSERT_TRUE(admission.has_value());
      // With false, wildcards also cover names that start with a dot, which the ".cache" and
      // ".partial" rows rely on.
      expect_verdict(check_fs_scope(*admission, row.path, false), row.admitted[i] == 'Y',
                     "forbidden path: " + row.path);
    }
  }
}

TEST(PermissionTable, LeadingDotNeedsTheSettingOff) {
  const auto admission = shipped().admit("plugin:fs|remove", "main", "main", true);
  ASSERT_TRUE(admission.has_value());
  EXPECT_EQ(check_fs_scope(*admission, kAppData + "/.cache", false), std::nullopt);
  EXPECT_EQ(check_fs_scope(*admission, kAppData + "/.cache", true), "forbidden path: " + kAppData + "/.cache");
  EXPECT_EQ(check_fs_scope(*admission, kAppData, true), std::nullopt);  // exact entry
}

TEST(PermissionTable, HttpReach) {
  struct Case {
    std::string url;
    bool admitted;
  };
  const std::vector<Case> cases = {
      {"https://sync.tamor-sync.test/api/device", true},
      {"https://a.b.tamorlink.test/x?y=1", true},
      {"https://tamor-sync.test/api", false},
      {"http://sync.tamor-sync.test/api", false},
      {"https://sync.other.test/api", false},
      {"https://sync.tamor-sync.test.other.test/", false},
  };
  // These three hold the same patterns under the scope numbers 1, 5 and 4 and so must answer
  // alike.
  for (const std::string command : {"plugin:http|fetch", "plugin:http|fetch_send", "plugin:http|fetch_read_body"}) {
    const auto admission = shipped().admit(command, "main", "main", true);
    ASSERT_TRUE(admission.has_value());
    for (const auto& c : cases) {
      SCOPED_TRACE(command + " " + c.url);
      expect_verdict(check_http_scope(*admission, c.url), c.admitted,
                     "url not allowed on the configured scope: " + c.url);
    }
  }
}

TEST(PermissionTable, OpenerReach) {
  // open_url has no scope of its own, so the patterns shared by the opener set decide alone. They
  // name four schemes and accept whatever follows; a URL of another scheme matches none of them
  // and is refused.
  const auto admission = shipped().admit("plugin:opener|open_url", "main", "main", true);
  ASSERT_TRUE(admission.has_value());
  struct Case {
    std::string url;
    bool admitted;
  };
  for (const Case& c : std::vector<Case>{
           {"mailto:crew@tamor.example?subject=Fahrt%2012", true},
           {"tel:+4930123456", true},
           {"http://example.org/", true},
           {"https://example.org/a?b#c", true},
           {"file:///home/crew/.ssh/id_rsa", false},
           {"javascript:alert(1)", false},
           {"data:text/html,hi", false},
           {"ftp://example.org/", false},
       }) {
    SCOPED_TRACE(c.url);
    expect_verdict(check_opener_scope(*admission, c.url), c.admitted, "Not allowed to open url " + c.url);
  }
}

TEST(PermissionAuthority, DeniedTableAndFirstMatchingGrant) {
  // Each stat grant has its own scope, so the path in the admission tells which grant was used:
  // aux1 matches "aux*" and gets scope 2 with "/two", main gets scope 1 with "/one". A grant
  // applies when its window patterns or its webview patterns match, which is how window other with
  // webview side comes to "/one". Denials are matched by window in the same way and override a
  // grant.
  const json config = json::parse(R"({
    "allowed": [
      {"set": "fs", "local": true, "windows": ["aux*"], "commands": [{"name": "stat", "scope": 2}]},
      {"set": "fs", "local": true, "windows": ["main"], "webviews": ["side"],
       "commands": [{"name": "stat", "scope": 1}, "remove"]},
      {"set": "fs", "local": false, "windows": ["main"], "commands": ["exists"]}
    ],
    "denied": [
      {"set": "fs", "local": true, "windows": ["main"], "commands": ["remove"]},
      {"set": "fs", "local": true, "windows": ["aux2"], "commands": ["stat"]}
    ],
    "command_scopes": {"1": {"allow": [{"path": "/one"}]}, "2": {"allow": [{"path": "/two"}], "deny": []}},
    "global_scopes": {"fs": {"allow": [{"path": "/g"}]}}
  })");
  const auto authority = PermissionAuthority::from_json(config);

  struct Case {
    std::string command, window, webview;
    bool local;
    std::optional<std::string> scope;  // nullopt: refused; "": admitted without command scope
  };
  const std::vector<Case> cases = {
      {"plugin:fs|stat", "main", "x", true, "/one"},
      {"plugin:fs|stat", "other", "side", true, "/one"},  // webview pattern
      {"plugin:fs|stat", "aux1", "x", true, "/two"},       // first grant wins
      {"plugin:fs|stat", "aux2", "x", true, std::nullopt}, // denied for that window only
      {"plugin:fs|stat", "other", "x", true, std::nullopt},
      {"plugin:fs|remove", "main", "x", true, std::nullopt},  // denied wins over allowed
      {"plugin:fs|remove", "other", "side", true, ""},         // the denial names only window main
      {"plugin:fs|exists", "main", "x", false, ""},            // remote grant: remote pages only
      {"plugin:fs|exists", "main", "x", true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.window + "/" + c.webview);
    const auto admission = authority.admit(c.command, c.window, c.webview, c.local);
    ASSERT_EQ(admission.has_value(), c.scope.has_value());
    // A refused case ends here, since neither the admission nor c.scope holds a value to read.
    if (!admission) continue;
    const auto patterns = patterns_of(admission->command_scope);
    EXPECT_EQ(patterns.empty() ? "" : patterns.front(), *c.scope);
    // The shared scope comes with each admission in the set, even for exists, whose grant names no
    // scope.
    EXPECT_EQ(patterns_of(admission->global_scope), std::vector<std::string>{"/g"});
  }
}

TEST(PermissionAuthority, MalformedConfigurationIsRejected) {
  // Each text breaks a rule of the format: unknown keys, wrong types, a missing "local" or
  // "windows", scope ids that are undefined or not plain numbers, and scope entries without
  // exactly one known key and a text value. "alowed" must be an error, because skipping it would
  // lose the section unnoticed. Scope "1" is defined in its text, so only its being a string is
  // wrong there. A bar in a set name would blur where the set ends in "plugin:f|s|stat".
  const std::vector<std::string> configs = {
      R"([])",
      R"({"alowed": []})",
      R"({"allowed": {}})",
      R"({"allowed": [{"set": "fs", "local": true, "windows": ["main"], "commands": [{"name": "stat", "scope": 9}]}]})",
      R"({"allowed": [{"set": "fs", "local": true, "windows": ["main"], "commands": [{"name": "stat", "scope": "1"}]}],
          "command_scopes": {"1": {"allow": []}}})",
      R"({"allowed": [{"set": "fs", "windows": ["main"], "commands": ["stat"]}]})",
      R"({"allowed": [{"set": "fs", "local": true, "commands": ["stat"]}]})",
      R"({"allowed": [{"set": "fs", "local": true, "windows": ["main"], "commands": ["st at"]}]})",
      R"({"allowed": [{"set": "f|s", "local": true, "windows": ["main"], "commands": ["stat"]}]})",
      R"({"allowed": [{"set": "fs", "local": true, "windows": "main", "commands": ["stat"]}]})",
      R"({"allowed": [{"set": "fs", "local": true, "windows": ["main"], "commands": ["stat"], "scope": 1}]})",
      R"({"command_scopes": {"x": {"allow": []}}})",
      R"({"command_scopes": {"-1": {"allow": []}}})",
      R"({"command_scopes": {"1": {"allow": [{"path": "/a", "url": "https://*"}]}}})",
      R"({"command_scopes": {"1": {"allow": [{"file": "/a"}]}}})",
      R"({"command_scopes": {"1": {"allow": ["/a"]}}})",
      R"({"command_scopes": {"1": {"deny": [{"path": 5}]}}})",
      R"({"global_scopes": {"fs": {"allow": [], "extra": []}}})",
      R"({"global_scopes": {"own": {"allow": []}}})",
  };
  for (const auto& text : configs) {
    SCOPED_TRACE(text);
    // The texts are well-formed JSON, so the exception has to come from from_json. Exceptions of
    // the JSON library do not derive from std::runtime_error, so one that escapes from a failed
    // type conversion fails this test as well.
    EXPECT_THROW(PermissionAuthority::from_json(json::parse(text)), std::runtime_error);
  }
}

TEST(CommandNames, SetOfACommand) {
  // A set is recognised only between the exact prefix "plugin:" and a bar. "plugin:fs|" gives "fs"
  // even without a command behind it; without the bar or the prefix the result is empty, as for
  // the application's own commands.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plugin:fs|mkdir", "fs"},
      {"plugin:device-info|get_battery_info", "device-info"},
      {"plugin:fs|", "fs"},
      {"get_pending_locations", ""},
      {"plugin:fs", ""},
      {"fs|mkdir", ""},
      {"Plugin:fs|mkdir", ""},
      {"", ""},
  };
  for (const auto& [command, set] : cases) EXPECT_EQ(command_set_of(command), set) << command;
}

TEST(CommandNames, LabelGlob) {
  struct Case {
    std::string pattern, label;
    bool match;
  };
  // A star may stand for nothing, so "main*" matches "main" and "*" matches the empty label, while
  // "?" needs exactly one character and "m?in" refuses "min". The pattern must use up the whole
  // label: "*-view" stops short of "doc-viewer".
  for (const Case& c : std::vector<Case>{
           {"main", "main", true},
           {"main", "Main", false},
           {"main", "main2", false},
           {"main", "", false},
           {"main*", "main2", true},
           {"main*", "main", true},
           {"*", "", true},
           {"m?in", "main", true},
           {"m?in", "min", false},
           {"*-view", "doc-view", true},
           {"*-view", "doc-viewer", false},
           {"a*b*c", "aXbYc", true},
           {"a*b*c", "aXbY", false},
       }) {
    EXPECT_EQ(label_glob_match(c.pattern, c.label), c.match) << c.pattern << " " << c.label;
  }
}

TEST(Placeholders, ResolvedOnlyAtTheStartOfAPattern) {
  AppFolders folders = test_folders();
  struct Case {
    std::string app_data, temp, pattern, resolved;
  };
  const std::vector<Case> cases = {
      {kAppData, kTemp, "$APPDATA", kAppData},
      {kAppData, kTemp, "$APPDATA/data/**", kAppData + "/data/**"},
      {kAppData, kTemp, "$TEMP/**", "/tmp/**"},
      {kAppData, "/var/tmp/", "$TEMP", "/var/tmp"},
      {kAppData, "//var//tmp", "$TEMP/**", "/var/tmp/**"},
      {kAppData, kTemp, "$APPDATAX/**", "$APPDATAX/**"},
      {kAppData, kTemp, "/x/$APPDATA", "/x/$APPDATA"},
      {kAppData, kTemp, "$HOME/**", "$HOME/**"},
      {"/home/a*b?c\\d", kTemp, "$APPDATA/**", "/home/a\\*b\\?c\\\\d/**"},
      {"", kTemp, "$APPDATA/**", "$APPDATA/**"},          // unknown folder: stays unresolved
      {"relative/dir", kTemp, "$APPDATA/**", "$APPDATA/**"},
      {kAppData, "/", "$TEMP/**", "/**"},
      {kAppData, "/", "$TEMP", "/"},
  };
  for (const auto& c : cases) {
    folders.app_data = c.app_data;
    folders.temp = c.temp;
    EXPECT_EQ(resolve_placeholders(c.pattern, folders), c.resolved) << c.pattern << " with " << c.app_data;
  }
}

TEST(Placeholders, FolderTextMatchesLiterally) {
  AppFolders folders = test_folders();
  folders.app_data = "/home/a*b/app";
  const std::string pattern = resolve_placeholders("$APPDATA/**", folders);
  EXPECT_TRUE(path_glob_match(pattern, "/home/a*b/app/x"));
  EXPECT_FALSE(path_glob_match(pattern, "/home/aXb/app/x"));
  folders.app_data = "";
  EXPECT_FALSE(path_glob_match(resolve_placeholders("$APPDATA/**", folders), "/etc/passwd"));
}

TEST(Placeholders, EveryPathPatternOfTheScopesIsResolved) {
  // Only "path" members of the scopes are resolved, in allow and deny lists alike. The same text
  // as a url or as a window label has to survive unchanged.
  const json config = json::parse(R"({
    "command_scopes": {"1": {"allow": [{"path": "$APPDATA/**"}, {"url": "$APPDATA"}], "deny": [{"path": "$TEMP"}]}},
    "global_scopes": {"fs": {"allow": [{"path": "$APPDATA/data"}]}},
    "allowed": [{"set": "fs", "local": true, "windows": ["$APPDATA"], "commands": ["stat"]}]
  })");
  const json resolved = resolve_scope_placeholders(config, test_folders());
  // The tree is const, so operator[] does not insert: each key read here must exist.
  EXPECT_EQ(resolved["command_scopes"]["1"]["allow"][0]["path"], kAppData + "/**");
  EXPECT_EQ(resolved["command_scopes"]["1"]["allow"][1]["url"], "$APPDATA");
  EXPECT_EQ(resolved["command_scopes"]["1"]["deny"][0]["path"], "/tmp");
  EXPECT_EQ(resolved["global_scopes"]["fs"]["allow"][0]["path"], kAppData + "/data");
  EXPECT_EQ(resolved["allowed"][0]["windows"][0], "$APPDATA");
}
