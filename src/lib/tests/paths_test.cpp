/*
 * Checks where the application keeps its folders and how its temporary folder is prepared at
 * start. AppFolders derives the paths from HOME and the XDG variables, read through a lookup
 * function or from the real environment, and these tests compare the resulting strings without
 * creating the folders. prepare_private_temp works on disk, so its test builds a scratch tree,
 * puts various things where the folder belongs and inspects what is there afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "paths.hpp"
#include "private_temp.hpp"

namespace tamorlink {
namespace {

const char kId[] = "de.tamor.TamorLink";

// An absolute XDG value replaces the default below HOME, and the identifier is appended to it:
// /srv/data becomes /srv/data/de.tamor.TamorLink. The temporary folder is tmp below the
// identifier's cache folder.
TEST(AppFolders, FollowTheXdgRules) {
  using Vars = std::map<std::string, std::string>;
  const struct {
    const char* what;
    Vars vars;
    std::string app_data, app_local_data, temp;
  } cases[] = {
      {"defaults under HOME", {{"HOME", "/home/crew"}}, "/home/crew/.local/share/de.tamor.TamorLink",
       "/home/crew/.local/state/de.tamor.TamorLink", "/home/crew/.cache/de.tamor.TamorLink/tmp"},
      {"XDG folders; the shared TMPDIR is not ours",
       {{"HOME", "/home/crew"}, {"XDG_DATA_HOME", "/srv/data"}, {"XDG_STATE_HOME", "/srv/state"},
        {"XDG_CACHE_HOME", "/srv/cache"}, {"TMPDIR", "/var/tmp"}},
       "/srv/data/de.tamor.TamorLink", "/srv/state/de.tamor.TamorLink", "/srv/cache/de.tamor.TamorLink/tmp"},
      {"relative and empty values are ignored",
       {{"HOME", "/home/crew"}, {"XDG_DATA_HOME", "data"}, {"XDG_STATE_HOME", ""}, {"XDG_CACHE_HOME", "cache"}},
       "/home/crew/.local/share/de.tamor.TamorLink", "/home/crew/.local/state/de.tamor.TamorLink",
       "/home/crew/.cache/de.tamor.TamorLink/tmp"},
      {"trailing and doubled separators are dropped",
       {{"HOME", "/home/crew/"}, {"XDG_DATA_HOME", "/srv//data/"}, {"XDG_CACHE_HOME", "/scratch/./"}},
       "/srv/data/de.tamor.TamorLink", "/home/crew/.local/state/de.tamor.TamorLink", "/scratch/de.tamor.TamorLink/tmp"},
      {"the root as a base", {{"HOME", "/"}, {"XDG_DATA_HOME", "/"}}, "/de.tamor.TamorLink",
       "/.local/state/de.tamor.TamorLink", "/.cache/de.tamor.TamorLink/tmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Keeps a variable that is not set (nullopt) apart from one set to an empty string, as both
    // occur in the table and both must lead to the default.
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

// The lookup supplies a usable HOME, so the exception can be put down to the identifier. Each of
// these would leave the base folder as it is, climb out of it or reach through more than one path
// component.
TEST(AppFolders, IdentifierMustNameOneFolder) {
  const auto lookup = [](const std::string& name) -> std::optional<std::string> {
    return name == "HOME" ? std::optional<std::string>("/home/crew") : std::nullopt;
  };
  for (const char* id : {"", "..", "a/b", "/abs"}) EXPECT_THROW(AppFolders::from_lookup(id, lookup), std::exception) << id;
}

TEST(AppFolders, ReadTheProcessEnvironment) {
  const char* names[] = {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "TMPDIR"};
  std::map<std::string, std::optional<std::string>> saved;
  // Copies the values into strings, because the pointers from getenv may become invalid once
  // setenv changes the variable.
  for (const char* n : names) saved[n] = std::getenv(n) ? std::optional<std::string>(std::getenv(n)) : std::nullopt;

  ::setenv("HOME", "/home/env", 1);
  ::setenv("XDG_DATA_HOME", "/env/data", 1);
  ::unsetenv("XDG_STATE_HOME");
  ::setenv("XDG_CACHE_HOME", "/env/cache", 1);
  ::setenv("TMPDIR", "/env/tmp", 1);
  // Reads the environment while the changed values are in force; the checks below need just the
  // strings held in f.
  const auto f = AppFolders::from_environment(kId);

  // Restores before the first expectation, as the environment is shared by all tests in the
  // process. A variable that was not set before is removed again instead of being left empty.
  for (const auto& [n, v] : saved) v ? ::setenv(n.c_str(), v->c_str(), 1) : ::unsetenv(n.c_str());

  // XDG_STATE_HOME was unset, so app_local_data has to fall back to the changed HOME. TMPDIR was
  // set to /env/tmp and must not show up in temp.
  EXPECT_EQ(f.home, "/home/env");
  EXPECT_EQ(f.app_data, "/env/data/de.tamor.TamorLink");
  EXPECT_EQ(f.app_local_data, "/home/env/.local/state/de.tamor.TamorLink");
  EXPECT_EQ(f.temp, "/env/cache/de.tamor.TamorLink/tmp");
}

// Nothing of the last run stays readable, and nobody else's file or link is taken for ours.
TEST(PrivateTemp, PreparedAtStartOwnEmptyAndClosedToOthers) {
  namespace fs = std::filesystem;
  // mkdtemp writes the generated name over the X characters, so it needs a writable buffer that
  // outlives the call.
  std::string pattern = (fs::temp_directory_path() / "tl-private-temp-XXXXXX").string();
  const fs::path root = ::mkdtemp(pattern.data());
  const fs::path outside = root / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "keep") << "not ours to remove";
  // lstat reports on a link itself and not on its target, so a link left in place cannot pass for
  // a private folder.
  const auto mode_of = [](const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode;
  };
  const struct {
    const char* name;
    std::function<void(const fs::path& temp)> before;
  } cases[] = {
      {"fresh, parents missing", [](const fs::path&) {}},
      {"left open with leftovers",
       [&](const fs::path& temp) {
         fs::create_directories(temp / "sub" / "deeper");
         std::ofstream(temp / "copy.pdf") << "a copy";
         std::ofstream(temp / "sub" / "deeper" / "x") << "x";
         // Emptying the folder must remove this link without following it, or the keep file
         // outside would be lost.
         fs::create_symlink(outside, temp / "link-out");
         // Opens the folder to everyone, so that the later mode check proves the permissions were
         // tightened on a folder that already existed.
         fs::permissions(temp, fs::perms::all);
       }},
      {"a link in its place", [&](const fs::path& temp) {
         fs::create_directories(temp.parent_path());
         // Here the temporary path itself leads to outside: clearing through it would delete the
         // keep file, and using it would put private files there.
         fs::create_directory_symlink(outside, temp);
       }},
      {"a file in its place", [](const fs::path& temp) {
         fs::create_directories(temp.parent_path());
         std::ofstream(temp) << "planted";
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A separate cache folder for each case keeps leftovers apart. Nothing below root exists for
    // it yet unless before creates it.
    const fs::path temp = root / ("cache-" + std::to_string(n++)) / "de.tamor.TamorLink" / "tmp";
    c.before(temp);
    ASSERT_NO_THROW(prepare_private_temp(temp.string()));
    // symlink_status does not follow links, so a link to a folder fails this check.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(temp)));
    // The mask drops the file type and keeps the permission, set-id and sticky bits, so 0700 has
    // to match exactly.
    EXPECT_EQ(mode_of(temp) & 07777, 0700u);
    EXPECT_TRUE(fs::is_empty(temp));
    // Two directory iterators compare equal here if both are at the end, so equality would mean
    // that outside has been emptied.
    EXPECT_EQ(fs::directory_iterator(outside) == fs::directory_iterator(), false) << "the link's target stays";
    EXPECT_TRUE(fs::exists(outside / "keep"));
  }
  // Looks at cache-0 because the first case prepares nothing, which leaves prepare_private_temp to
  // create the parents. In the other cases the test creates them itself, so the first entry of the
  // table has to stay first.
  EXPECT_EQ(mode_of(root / "cache-0") & 077, 0u) << "created parents are private too";
  fs::remove_all(root);
}

}  // namespace
}  // namespace tamorlink
