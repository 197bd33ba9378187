/*
 * Turns two JSON texts, a file table and the folders into one AppContext. build_app_context
 * supplies the built-in inputs and build_app_context_from does the conversion, so other texts and
 * folders pass through the same checks. Invalid JSON, a missing key or a value of the wrong type
 * throws, and no half-filled context is returned.
 */
#include "app_context.hpp"

#include <stdexcept>

namespace tamorlink {
namespace {

// The domains become parts of URL patterns: only plain host names may get there.
bool host_name(const std::string& name) {
  // 253 characters for the name and 63 for a label are the DNS limits.
  if (name.empty() || name.size() > 253) return false;
  std::size_t label = 0;
  for (char c : name) {
    if (c == '.') {
      // An empty label: a leading dot, or the second dot of "a..b".
      if (label == 0) return false;
      label = 0;
      continue;
    }
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    // label grows only on an allowed character, and the 64th in one label fails.
    if (!ok || ++label > 63) return false;
  }
  // Zero here means the name ended in a dot, as "example.com." does.
  return label > 0;
}

template <class T>
T value_at(const nlohmann::json& object, const char* key) {
  // at() throws when the key is absent, so a gap in the configuration is not hidden by a struct
  // default.
  return object.at(key).get<T>();
}

// Each field is overwritten from its key. A new field read here becomes mandatory for every
// configured window.
WindowConfig window_from(const nlohmann::json& w) {
  WindowConfig c;
  c.label = value_at<std::string>(w, "label");
  c.create = value_at<bool>(w, "create");
  c.url = value_at<std::string>(w, "url");
  c.title = value_at<std::string>(w, "title");
  c.width = value_at<double>(w, "width");
  c.height = value_at<double>(w, "height");
  c.min_width = value_at<double>(w, "minWidth");
  c.min_height = value_at<double>(w, "minHeight");
  c.fullscreen = value_at<bool>(w, "fullscreen");
  c.maximized = value_at<bool>(w, "maximized");
  c.visible = value_at<bool>(w, "visible");
  c.focus = value_at<bool>(w, "focus");
  c.resizable = value_at<bool>(w, "resizable");
  c.decorations = value_at<bool>(w, "decorations");
  c.user_agent = value_at<std::string>(w, "userAgent");
  c.zoom_hotkeys = value_at<bool>(w, "zoomHotkeysEnabled");
  c.devtools = value_at<bool>(w, "devtools");
  return c;
}

}  // namespace

AppContext build_app_context_from(const std::string& app_config_json, const std::string& permissions_json,
                                  const FileTable* files, const AppFolders& folders) {
  const auto config = nlohmann::json::parse(app_config_json);
  AppContext ctx;

  const auto& identity = config.at("identity");
  ctx.identity.product_name = value_at<std::string>(identity, "productName");
  ctx.identity.version = value_at<std::string>(identity, "version");
  ctx.identity.identifier = value_at<std::string>(identity, "identifier");

  for (const auto& w : config.at("windows")) ctx.windows.push_back(window_from(w));

  const auto& scope = config.at("security").at("assetScope");
  // Resolved while loading, so the stored patterns already name real folders.
  for (const auto& p : scope.at("allow")) ctx.security.asset_scope_allow.push_back(resolve_placeholders(p.get<std::string>(), folders));
  for (const auto& p : scope.at("deny")) ctx.security.asset_scope_deny.push_back(resolve_placeholders(p.get<std::string>(), folders));

  ctx.plugin_config = config.at("plugins");
  for (const auto& d : config.at("httpDomains")) {
    auto domain = d.get<std::string>();
    // One bad name stops the whole build instead of being skipped.
    if (!host_name(domain)) throw std::runtime_error("configured HTTP domain is not a host name: " + domain);
    ctx.http_domains.push_back(std::move(domain));
  }

  const auto ports = config.at("httpTestPorts").get<std::string>();
  const auto test_ports = PortRanges::parse(ports);
  if (!test_ports) throw std::runtime_error("configured HTTP test ports are not a list of ports: " + ports);
  ctx.http_test_ports = *test_ports;

  ctx.folders = folders;
  // Only the pointer is kept, so the table must outlive the context.
  ctx.files = files;

  // The placeholders are replaced in the JSON first, because the authority is built from the
  // finished patterns.
  ctx.acl = PermissionAuthority::from_json(resolve_scope_placeholders(nlohmann::json::parse(permissions_json), folders));
  return ctx;
}

AppContext build_app_context() {
  // The identifier names the folders, and the folders are needed to resolve the patterns, so it is
  // read ahead by a parse of its own.
  const auto identifier = nlohmann::json::parse(kAppConfigJson).at("identity").at("identifier").get<std::string>();
  return build_app_context_from(kAppConfigJson, kPermissionsJson, &embedded_client_files(),
                                AppFolders::from_environment(identifier));
}

}  // namespace tamorlink
