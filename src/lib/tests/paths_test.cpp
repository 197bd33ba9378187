#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "paths.hpp"

namespace tamorlink {
namespace {

const char kId[] = "de.tamor.TamorLink";

TEST(AppFolders, FollowTheXdgRules) {
  using Vars = std::map<std::string, std::string>;
  const struct {
    const char* what;
    Vars vars;
    std::string app_data, app_local_data, temp;
  } cases[] = {
      {"defaults under HOME", {{"HOME", "/home/crew"}}, "/home/crew/.local/share/de.tamor.TamorLink",
       "/home/crew/.local/state/de.tamor.TamorLink", "/tmp"},
      {"XDG folders and TMPDIR",
       {{"HOME", "/home/crew"}, {"XDG_DATA_HOME", "/srv/data"}, {"XDG_STATE_HOME", "/srv/state"}, {"TMPDIR", "/var/tmp"}},
       "/srv/data/de.tamor.TamorLink", "/srv/state/de.tamor.TamorLink", "/var/tmp"},
      {"relative and empty values are ignored",
       {{"HOME", "/home/crew"}, {"XDG_DATA_HOME", "data"}, {"XDG_STATE_HOME", ""}, {"TMPDIR", "tmp"}},
       "/home/crew/.local/share/de.tamor.TamorLink", "/home/crew/.local/state/de.tamor.TamorLink", "/tmp"},
      {"trailing and doubled separators are dropped",
       {{"HOME", "/home/crew/"}, {"XDG_DATA_HOME", "/srv//data/"}, {"TMPDIR", "/scratch/./"}},
       "/srv/data/de.tamor.TamorLink", "/home/crew/.local/state/de.tamor.TamorLink", "/scratch"},
      {"the root as a base", {{"HOME", "/"}, {"XDG_DATA_HOME", "/"}}, "/de.tamor.TamorLink",
       "/.local/state/de.tamor.TamorLink", "/tmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto f = AppFolders::from_lookup(kId, [&](const std::string& name) -> std::optional<std::string> {
      auto it = c.vars.find(name);
      return it == c.vars.end() ? std::nullopt : std::optional(it->second);
    });
    EXPECT_EQ(f.app_data, c.app_data);
    EXPECT_EQ(f.app_local_data, c.app_local_data);
    EXPECT_EQ(f.temp, c.temp);
    EXPECT_NE(f.app_data, f.app_local_data) << "wiping the data folder must not touch the webview's storage";
  }
}

TEST(AppFolders, IdentifierMustNameOneFolder) {
  const auto lookup = [](const std::string& name) -> std::optional<std::string> {
    return name == "HOME" ? std::optional<std::string>("/home/crew") : std::nullopt;
  };
  for (const char* id : {"", "..", "a/b", "/abs"}) EXPECT_THROW(AppFolders::from_lookup(id, lookup), std::exception) << id;
}

TEST(AppFolders, ReadTheProcessEnvironment) {
  const char* names[] = {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "TMPDIR"};
  std::map<std::string, std::optional<std::string>> saved;
  for (const char* n : names) saved[n] = std::getenv(n) ? std::optional<std::string>(std::getenv(n)) : std::nullopt;

  ::setenv("HOME", "/home/env", 1);
  ::setenv("XDG_DATA_HOME", "/env/data", 1);
  ::unsetenv("XDG_STATE_HOME");
  ::setenv("TMPDIR", "/env/tmp", 1);
  const auto f = AppFolders::from_environment(kId);

  for (const auto& [n, v] : saved) v ? ::setenv(n.c_str(), v->c_str(), 1) : ::unsetenv(n.c_str());

  EXPECT_EQ(f.home, "/home/env");
  EXPECT_EQ(f.app_data, "/env/data/de.tamor.TamorLink");
  EXPECT_EQ(f.app_local_data, "/home/env/.local/state/de.tamor.TamorLink");
  EXPECT_EQ(f.temp, "/env/tmp");
}

}  // namespace
}  // namespace tamorlink
