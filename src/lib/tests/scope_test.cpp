#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "scope.hpp"

using nlohmann::json;
using namespace tamorlink;

TEST(PathGlob, Table) {
  struct Case {
    std::string pattern, path;
    bool literal_dot, match;
  };
  const std::vector<Case> cases = {
      // exact entries
      {"/a/b", "/a/b", false, true},
      {"/a/b", "/a/b/c", false, false},
      {"/a/b", "/a", false, false},
      {"/a/b", "/a/bc", false, false},
      {"/a/b", "/A/b", false, false},
      {"/", "/", false, true},
      // "*" stays within one level
      {"/a/*", "/a/b", false, true},
      {"/a/*", "/a/b/c", false, false},
      {"/a/*", "/a", false, false},
      {"/a/*.db", "/a/x.db", false, true},
      {"/a/*.db", "/a/d/x.db", false, false},
      {"/a/x*", "/a/x", false, true},
      {"/*/b", "/a/b", false, true},
      {"/*/b", "/a/c/b", false, false},
      // "**" spans levels
      {"/a/**", "/a/b", false, true},
      {"/a/**", "/a/b/c/d/e", false, true},
      {"/a/**", "/a", false, false},  // the folder itself has its own exact entry
      {"/a/**", "/ab", false, false},
      {"/a/**", "/ab/c", false, false},
      {"/a/**", "/", false, false},
      {"/**", "/x/y", false, true},
      {"/a/**/z", "/a/z", false, true},
      {"/a/**/z", "/a/b/c/z", false, true},
      {"/a/**/z", "/a/b/z/q", false, false},
      {"/a/**/**/z", "/a/z", false, true},
      {"/a/**/*.db", "/a/b/c/x.db", false, true},
      {"/a/**/*.db", "/a/b/c/x.txt", false, false},
      // "?" is one character, never the separator
      {"/a/?", "/a/b", false, true},
      {"/a/?", "/a/bc", false, false},
      {"/a/?", "/a/", false, false},
      {"/a?b", "/a/b", false, false},
      {"/a?b", "/axb", false, true},
      // names starting with a dot
      {"/a/**", "/a/.hidden", false, true},
      {"/a/**", "/a/.hidden", true, false},
      {"/a/**", "/a/b/.git/config", false, true},
      {"/a/**", "/a/b/.git/config", true, false},
      {"/a/*", "/a/.x", false, true},
      {"/a/*", "/a/.x", true, false},
      {"/a/?x", "/a/.x", true, false},
      {"/a/.*", "/a/.x", true, true},
      {"/a/**/z", "/a/.b/z", true, false},
      {"/a/**/z", "/a/.b/z", false, true},
      {"/a/*", "/a/x.y", true, true},  // only a leading dot is special
      // only normalised absolute paths match
      {"/a/**", "/a/../etc/passwd", false, false},
      {"/a/**", "/a/./b", false, false},
      {"/a/**", "/a//b", false, false},
      {"/a/**", "/a/b/", false, false},
      {"/a", "/a/", false, false},
      {"/a/**", "a/b", false, false},
      {"/a/**", "", false, false},
      // the pattern must be absolute; an unresolved placeholder matches nothing
      {"$APPDATA/**", "/x/y", false, false},
      {"*/**", "/x/y", false, false},
      {"", "/", false, false},
      // a backslash makes the next character literal
      {"/a\\*b/**", "/a*b/c", false, true},
      {"/a\\*b/**", "/aXb/c", false, false},
      {"/a\\?/x", "/a?/x", false, true},
      {"/a\\?/x", "/ab/x", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_glob_match(c.pattern, c.path, c.literal_dot), c.match)
        << c.pattern << " vs " << c.path << (c.literal_dot ? " (literal dot)" : "");
  }
}

TEST(PathNormalise, Table) {
  struct Case {
    std::string path, base, normalised;
  };
  const std::vector<Case> cases = {
      {"/a/b", "/", "/a/b"},
      {"/a//b/", "/", "/a/b"},
      {"//a///b//", "/", "/a/b"},
      {"/a/./b/.", "/", "/a/b"},
      {"/a/b/../c", "/", "/a/c"},
      {"/a/../../b", "/", "/b"},
      {"/../..", "/", "/"},
      {"/", "/", "/"},
      {"/a/b/..", "/", "/a"},
      {"/a/..b/c", "/", "/a/..b/c"},
      {"/a/.../c", "/", "/a/.../c"},
      {"b/c", "/base", "/base/b/c"},
      {"../x", "/base/sub", "/base/x"},
      {"../../../x", "/base", "/x"},
      {"", "/base", "/base"},
      {".", "/base/", "/base"},
      {"a", "/base//", "/base/a"},
      {"/abs", "/base", "/abs"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(normalize_absolute_path(c.path, c.base), c.normalised) << c.path << " against " << c.base;
}

TEST(PathNormalise, ParentComponent) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"/a/../b", true}, {"../a", true}, {"/a/..", true}, {"..", true},   {"/a//../b", true},
      {"/a/..b", false}, {"/a/b..", false}, {"/a/...", false}, {"/a/b", false}, {"", false},
      {"/a/./b", false},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(has_parent_component(path), expected) << path;
}

TEST(HttpPattern, Table) {
  const std::string sync = "https://*.tamor-sync.test";
  struct Case {
    std::string pattern, url;
    bool match;
  };
  const std::vector<Case> cases = {
      {sync, "https://api.tamor-sync.test/x", true},
      {sync, "https://a.b.c.tamor-sync.test/x", true},
      {sync, "https://api.tamor-sync.test", true},
      {sync, "https://api.tamor-sync.test/p/a?q=1&r=%20#frag", true},
      {sync, "https://API.Tamor-Sync.TEST/x", true},
      {sync, "HTTPS://api.tamor-sync.test/", true},
      {sync, "https://api-2.tamor-sync.test/", true},
      {sync, "https://tamor-sync.test/", false},  // the bare domain
      {sync, "https://TAMOR-SYNC.TEST", false},
      {sync, "http://api.tamor-sync.test/", false},
      {sync, "wss://api.tamor-sync.test/", false},
      {sync, "https://api.other.test/", false},
      {sync, "https://xtamor-sync.test/", false},
      {sync, "https://api.tamor-sync.testx/", false},
      // authorities built to mislead a naive matcher
      {sync, "https://evil.test#.tamor-sync.test", false},
      {sync, "https://evil.test?.tamor-sync.test", false},
      {sync, "https://evil.test/.tamor-sync.test", false},
      {sync, "https://tamor-sync.test.evil.test", false},
      {sync, "https://a.tamor-sync.test.evil.test/", false},
      {sync, "https://evil.test\\.tamor-sync.test", false},
      {sync, "https://a.tamor-sync.test\\@evil.test", false},
      {sync, "https://a.tamor-sync.test@evil.test", false},
      {sync, "https://a.tamor-sync.test:443@evil.test/", false},
      {sync, "https://a@b@c.tamor-sync.test/", false},
      {sync, "https://a.tamor-sync.test?@evil.test", true},  // the host ends at "?"
      {sync, "https://a.tamor-sync.test#@evil.test", true},
      {sync, "https://a.tamor-sync.test/@evil.test", true},
      // userinfo is not the host
      {sync, "https://user@a.tamor-sync.test/", true},
      {sync, "https://user:pw%40x@a.tamor-sync.test/", true},
      {sync, "https://us er@a.tamor-sync.test/", false},
      {sync, "https://user%zz@a.tamor-sync.test/", false},
      // ports: the pattern names none, so only the default one (extra ports: below)
      {sync, "https://a.tamor-sync.test:443/", true},
      {sync, "https://a.tamor-sync.test:8443/", false},
      {sync, "https://a.tamor-sync.test:80/", false},
      {sync, "https://a.tamor-sync.test:0/", false},
      {sync, "https://a.tamor-sync.test:/", false},
      {sync, "https://a.tamor-sync.test:99999/", false},
      {sync, "https://a.tamor-sync.test:44x/", false},
      {sync, "https://a.tamor-sync.test:443:443/", false},
      // not clean URLs or names
      {sync, "https://a.tamor-sync.test./", false},
      {sync, "https://.tamor-sync.test/", false},
      {sync, "https://a..tamor-sync.test/", false},
      {sync, "https://-a.tamor-sync.test/", false},
      {sync, "https://a_b.tamor-sync.test/", false},
      {sync, "https://a%2etamor-sync.test/", false},
      {sync, "https://a.tamor-sync.test/a b", false},
      {sync, "https://a.tamor-sync.test/\n", false},
      {sync, " https://a.tamor-sync.test/", false},
      {sync, "https://m\xc3\xbcnchen.tamor-sync.test/", false},
      {sync, "https://[::1]/", false},
      {sync, "https:a.tamor-sync.test", false},
      {sync, "https:/a.tamor-sync.test", false},
      {sync, "https:///a.tamor-sync.test", false},
      {sync, "//a.tamor-sync.test", false},
      {sync, "", false},
      // other pattern forms
      {"https://*.tamorlink.test", "https://x.tamorlink.test/", true},
      {"https://*.tamorlink.test", "https://x.tamor-sync.test/", false},
      {"HTTPS://*.TamorLink.Test", "https://x.tamorlink.test/", true},
      {"https://exact.test", "https://exact.test/x", true},
      {"https://exact.test", "https://a.exact.test/x", false},
      {"https://*", "https://anything.example/", true},
      {"https://*.tamor-sync.test:8443", "https://a.tamor-sync.test:8443/", true},
      {"https://*.tamor-sync.test:8443", "https://a.tamor-sync.test/", false},
      {"https://*.tamor-sync.test:*", "https://a.tamor-sync.test:1234/", true},
      {"http://*.tamor-sync.test", "http://a.tamor-sync.test:80/", true},
      {"https://*.@TAMORLINK_HTTP_DOMAIN_1@", "https://a.tamor-sync.test/", false},
      {"https://*.tamor-sync.test/api/*", "https://a.tamor-sync.test/api/x", false},  // paths unsupported
      {"https://*.", "https://a./", false},
      {"*.tamor-sync.test", "https://a.tamor-sync.test/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(http_url_pattern_match(c.pattern, c.url), c.match) << c.pattern << " vs " << c.url;
}

// Test and demo builds admit the ports of their loopback servers beside the default one; a
// pattern that names its port keeps to it.
TEST(HttpPattern, ExtraPortsOfTheBuild) {
  const auto extra = PortRanges::parse("8443, 30000-40000");
  ASSERT_TRUE(extra);
  const std::string sync = "https://*.tamor-sync.test";
  struct Case {
    std::string pattern, url;
    bool match;
  } cases[] = {
      {sync, "https://a.tamor-sync.test/", true},
      {sync, "https://a.tamor-sync.test:443/", true},
      {sync, "https://a.tamor-sync.test:8443/", true},
      {sync, "https://a.tamor-sync.test:30000/", true},
      {sync, "https://a.tamor-sync.test:40000/", true},
      {sync, "https://a.tamor-sync.test:29999/", false},
      {sync, "https://a.tamor-sync.test:40001/", false},
      {sync, "https://a.tamor-sync.test:80/", false},
      {sync, "https://evil.test:8443/", false},
      {"https://*.tamor-sync.test:9000", "https://a.tamor-sync.test:8443/", false},
      {"https://*.tamor-sync.test:9000", "https://a.tamor-sync.test:9000/", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(http_url_pattern_match(c.pattern, c.url, *extra), c.match) << c.pattern << " vs " << c.url;

  const struct {
    const char* text;
    bool valid;
  } texts[] = {{"", true},           {" ", true},        {"443", true},     {"1-65535", true}, {"8443,9000-9001", true},
               {"0", false},         {"65536", false},   {"9001-9000", false}, {"a", false},  {"80,", false},
               {"-80", false},       {"80-", false},     {"1-2-3", false}};
  for (const auto& t : texts) EXPECT_EQ(PortRanges::parse(t.text).has_value(), t.valid) << t.text;
  EXPECT_TRUE(PortRanges::parse("")->empty());
}

TEST(OpenerPattern, Table) {
  struct Case {
    std::string pattern, url;
    bool match;
  };
  const std::vector<Case> cases = {
      {"mailto:*", "mailto:crew@tamor.example", true},
      {"mailto:*", "MAILTO:crew@tamor.example", true},
      {"mailto:*", "mailto:", true},
      {"mailto:*", "mailto", false},
      {"mailto:*", "mailtox:a", false},
      {"mailto:*", "xmailto:a", false},
      {"mailto:*", " mailto:a", false},
      {"mailto:*", "mailto:a\nBcc:b", false},
      {"mailto:*", "mailto:a b", false},
      {"tel:*", "tel:+4930123456", true},
      {"tel:*", "Tel:+4930123456", true},
      {"tel:*", "sms:+4930123456", false},
      {"http://*", "http://example.org/x?y", true},
      {"http://*", "HTTP://example.org", true},
      {"http://*", "http:example.org", false},
      {"http://*", "https://example.org", false},
      {"https://*", "https://example.org/a?b#c", true},
      {"https://*", "https:/example.org", false},
      {"https://*", "file:///etc/passwd", false},
      {"https://*", "javascript:alert(1)", false},
      {"https://*", "javascript://%0aalert(1)", false},
      {"tel:+49*", "tel:+4930", true},
      {"tel:+49*", "tel:+3130", false},
      {"tel:+49", "tel:+49", true},
      {"tel:+49", "tel:+490", false},
      {"https://example.org/*", "https://example.org/?q", true},
      {"https://example.org/?", "https://example.org/x", false},  // "?" is literal in URLs
      {"mailto:*", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(opener_url_pattern_match(c.pattern, c.url), c.match) << c.pattern << " vs " << c.url;
}

namespace {

Scope scope_of(const char* allow, const char* deny) {
  Scope scope;
  for (const auto& e : json::parse(allow)) scope.allow.push_back(e);
  for (const auto& e : json::parse(deny)) scope.deny.push_back(e);
  return scope;
}

}  // namespace

TEST(ScopeCheck, AllowOfEitherScopeDenyOfEither) {
  const Scope command = scope_of(R"([{"path": "/app/**"}])", R"([{"path": "/app/secret/**"}])");
  const Scope global = scope_of(R"([{"path": "/shared"}, {"path": "/shared/**"}])", R"([{"path": "/app/locked"}])");
  struct Case {
    const Scope* command;
    const Scope* global;
    std::string path;
    bool admitted;
  };
  const std::vector<Case> cases = {
      {&command, &global, "/app/a", true},
      {&command, &global, "/shared", true},
      {&command, &global, "/shared/x/y", true},
      {&command, &global, "/app/secret/key", false},  // command scope's deny
      {&command, &global, "/app/locked", false},      // global deny also limits the command scope
      {&command, &global, "/other", false},
      {&command, nullptr, "/shared/x", false},
      {nullptr, &global, "/app/a", false},
      {nullptr, &global, "/shared/x", true},
      {nullptr, nullptr, "/app/a", false},
      {&command, &global, "/shared/../app/secret/key", false},
      {&command, &global, "/app/secret/../a", true},
  };
  for (const auto& c : cases) {
    const auto refusal = check_fs_scope(c.command, c.global, c.path, false);
    if (c.admitted) {
      EXPECT_EQ(refusal, std::nullopt) << c.path;
    } else {
      EXPECT_EQ(refusal, "forbidden path: " + c.path);
    }
  }
}

TEST(ScopeCheck, UnreadableDenyEntryRefuses) {
  const Scope broken = scope_of(R"([{"path": "/app/**"}])", R"([{"url": "https://*"}])");
  EXPECT_EQ(check_fs_scope(&broken, nullptr, "/app/a", false), "forbidden path: /app/a");
  const Scope entries_of_the_other_kind = scope_of(R"([{"url": "/app/**"}])", "[]");
  EXPECT_EQ(check_fs_scope(&entries_of_the_other_kind, nullptr, "/app/a", false), "forbidden path: /app/a");
}

TEST(ScopeCheck, UrlTexts) {
  const Scope http = scope_of(R"([{"url": "https://*.tamor-sync.test"}])", R"([{"url": "https://*.blocked.tamor-sync.test"}])");
  EXPECT_EQ(check_http_scope(&http, nullptr, "https://a.tamor-sync.test/x"), std::nullopt);
  EXPECT_EQ(check_http_scope(&http, nullptr, "https://x.blocked.tamor-sync.test/"),
            "url not allowed on the configured scope: https://x.blocked.tamor-sync.test/");
  EXPECT_EQ(check_http_scope(nullptr, nullptr, "https://a.tamor-sync.test/"),
            "url not allowed on the configured scope: https://a.tamor-sync.test/");
  const Scope opener = scope_of(R"([{"url": "mailto:*"}])", "[]");
  EXPECT_EQ(check_opener_scope(nullptr, &opener, "mailto:a@b.example"), std::nullopt);
  EXPECT_EQ(check_opener_scope(nullptr, &opener, "file:///etc"), "Not allowed to open url file:///etc");
}
