#pragma once
// The host's whole configuration, built once before the event loop and read-only afterwards.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "acl.hpp"
#include "file_table.hpp"
#include "paths.hpp"
#include "scope.hpp"

namespace tamorlink {

struct Identity {
  std::string product_name;  // "TamorLink"
  std::string version;       // "1.1.2"
  std::string identifier;    // "de.tamor.TamorLink"
};

struct WindowConfig {
  std::string label;
  bool create = false;
  std::string url;
  std::string title;
  double width = 0, height = 0;
  double min_width = 0, min_height = 0;
  bool fullscreen = false;
  bool maximized = false;
  bool visible = true;
  bool focus = true;
  bool resizable = true;
  bool decorations = true;
  std::string user_agent;
  bool zoom_hotkeys = false;
  bool devtools = false;
};

struct SecuritySettings {
  std::vector<std::string> asset_scope_allow;  // placeholders resolved
  std::vector<std::string> asset_scope_deny;
};

struct AppContext {
  Identity identity;
  std::vector<WindowConfig> windows;
  SecuritySettings security;
  nlohmann::json plugin_config;  // {"fs": {"requireLiteralLeadingDot": false}}
  std::vector<std::string> http_domains;
  PortRanges http_test_ports;  // beside 443; set only in test and demo builds
  AppFolders folders;
  const FileTable* files = nullptr;
  PermissionAuthority acl;
};

// The configuration texts compiled into the program (generated from config/ by the build).
extern const char kAppConfigJson[];
extern const char kPermissionsJson[];

// Replaces a leading $APPDATA or $TEMP (the whole first component) in a pattern, the folder
// escaped so that it matches literally.
std::string resolve_placeholders(const std::string& pattern, const AppFolders& folders);

// From the compiled configuration texts.
AppContext build_app_context_from(const std::string& app_config_json, const std::string& permissions_json,
                                  const FileTable* files, const AppFolders& folders);

// The program's own configuration: compiled-in texts, embedded files, folders from the environment.
AppContext build_app_context();

}  // namespace tamorlink
