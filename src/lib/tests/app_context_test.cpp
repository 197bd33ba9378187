/*
 * Checks that an application context built from the configuration texts, the permission texts and
 * a set of folders carries the expected values. The first two tests build one through the fakes
 * and compare its fields, then the paths its access control list returns for a command. The domain
 * and port tests fill the placeholders of the configuration text themselves, so a bad value shows
 * up as an exception from the builder. The last test uses the builder that takes no arguments.
 */
#include <gtest/gtest.h>

#include "host_fakes.hpp"

namespace tamorlink {
namespace {

using fakes::configured;
using fakes::read_source_file;

TEST(AppContext, BuiltFromTheConfigurationFiles) {
  const auto folders = fakes::test_folders();
  const auto ctx = fakes::test_app_context(folders);
  EXPECT_EQ(ctx.identity.product_name, "TamorLink");
  EXPECT_EQ(ctx.identity.version, "1.1.2");
  EXPECT_EQ(ctx.identity.identifier, "de.tamor.TamorLink");

  ASSERT_EQ(ctx.windows.size(), 1u);
  const auto& w = ctx.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_FALSE(w.create);
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Tamor|Link");
  // Grouped into one vector, so a failure prints all four sizes together; the order is width,
  // height, then the two minimums.
  EXPECT_EQ((std::vector<double>{w.width, w.height, w.min_width, w.min_height}),
            (std::vector<double>{1400, 900, 1200, 700}));
  EXPECT_EQ((std::vector<bool>{w.fullscreen, w.maximized, w.visible, w.focus, w.resizable, w.decorations,
                               w.zoom_hotkeys, w.devtools}),
            (std::vector<bool>{true, false, true, true, true, true, false, false}));
  EXPECT_EQ(w.user_agent, "tamorlink");

  EXPECT_EQ(ctx.security.asset_scope_allow, std::vector<std::string>{folders.app_data + "/data/**"});
  EXPECT_TRUE(ctx.security.asset_scope_deny.empty());
  EXPECT_EQ(ctx.plugin_config, json::parse(R"({"fs": {"requireLiteralLeadingDot": false}})"));
  EXPECT_EQ(ctx.http_domains, (std::vector<std::string>{TAMORLINK_TEST_DOMAIN_1, TAMORLINK_TEST_DOMAIN_2}));
  EXPECT_EQ(ctx.folders.app_data, folders.app_data);
}

TEST(AppContext, PermissionPathsGetTheRealFolders) {
  const auto folders = fakes::test_folders();
  const auto ctx = fakes::test_app_context(folders);
  const auto copy = ctx.acl.admit("plugin:fs|copy_file", "main", "main", true);
  // Both levels are optional, and the loop below dereferences both.
  ASSERT_TRUE(copy && copy->command_scope);
  std::vector<std::string> paths;
  for (const auto& entry : copy->command_scope->allow) paths.push_back(entry.at("path").get<std::string>());
  EXPECT_EQ(paths, (std::vector<std::string>{folders.app_data, folders.app_data + "/**", folders.temp,
                                             folders.temp + "/**"}));
}

TEST(AppContext, RefusesDomainsThatAreNotHostNames) {
  const auto permissions = configured(read_source_file("config/permissions.json"));
  const auto app = read_source_file("config/app.json");
  const struct {
    const char* domain;
    bool accepted;
  } cases[] = {{"sync.example.test", true}, {"@TAMORLINK_HTTP_DOMAIN_1@", false}, {"", false},
               {"evil.test/path", false}, {"a..b", false}, {"*.test", false}, {"x.test:443", false}};
  for (const auto& [domain, accepted] : cases) {
    SCOPED_TRACE(domain);
    // A fresh copy for each case, because the replacements below use up the placeholders.
    std::string text = app;
    const std::string second = "@TAMORLINK_HTTP_DOMAIN_2@";
    // If a placeholder is absent, find gives npos and replace throws outside the expectations
    // below, so the test fails instead of passing for the wrong reason.
    text.replace(text.find(second), second.size(), TAMORLINK_TEST_DOMAIN_2);
    const std::string first = "@TAMORLINK_HTTP_DOMAIN_1@";
    text.replace(text.find(first), first.size(), domain);
    const std::string ports = "@TAMORLINK_HTTP_TEST_PORTS@";
    text.replace(text.find(ports), ports.size(), "");
    if (accepted)
      EXPECT_NO_THROW(build_app_context_from(text, permissions, nullptr, fakes::test_folders()));
    else
      EXPECT_THROW(build_app_context_from(text, permissions, nullptr, fakes::test_folders()), std::exception);
  }
}

// A production build admits no ports beside 443; a test build names its own.
TEST(AppContext, HttpTestPortsComeFromTheBuild) {
  const auto permissions = configured(read_source_file("config/permissions.json"));
  const auto app = read_source_file("config/app.json");
  const auto with_ports = [&](const std::string& ports) {
    return build_app_context_from(configured(app, ports), permissions, nullptr, fakes::test_folders());
  };
  EXPECT_TRUE(with_ports("").http_test_ports.empty());
  // One single port and one range: 40000 lies between 32768 and 60999, while 8080 is in neither
  // entry.
  const auto test_build = with_ports("8443,32768-60999");
  EXPECT_TRUE(test_build.http_test_ports.contains(8443));
  EXPECT_TRUE(test_build.http_test_ports.contains(40000));
  EXPECT_FALSE(test_build.http_test_ports.contains(8080));
  EXPECT_THROW(with_ports("any"), std::exception);
}

TEST(AppContext, TheCompiledInConfigurationBuilds) {
  const auto ctx = build_app_context();
  EXPECT_EQ(ctx.identity.identifier, "de.tamor.TamorLink");
  // The parent folder depends on the machine, so just the ending is compared.
  EXPECT_TRUE(ctx.folders.app_data.ends_with("/de.tamor.TamorLink"));
  EXPECT_NE(ctx.files, nullptr);
  EXPECT_TRUE(ctx.acl.admit("get_pending_locations", "main", "main", true));
}

}  // namespace
}  // namespace tamorlink
