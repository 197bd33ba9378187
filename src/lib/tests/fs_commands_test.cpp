/*
 * Runs the file commands through the real router against a throwaway folder tree and checks
 * answers, error texts and what is left on disk. A test builds an FsBridge, which creates the
 * Tree, loads the configured permissions for its folders and registers the commands; calls then go
 * in as a page would send them, and the answer comes back from a pool thread. The scope tests pair
 * each command with kinds of paths, and the later ones cover what single commands do. Replacing
 * fsync for the whole program lets one test see the order of flushes. Many case tables run on one
 * tree from top to bottom, so their rows depend on the order.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <vector>
#include <sstream>

#include "command_sets.hpp"
#include "host_fakes.hpp"
#include "resources.hpp"

#include "link_flipper.hpp"

// Every fsync of the test program is seen here, by the path its descriptor names at that
// moment; it then goes to the kernel as usual.
namespace {
// Commands run on pool threads while the test sets or clears the list on its own thread, so both
// sides take this lock.
std::mutex g_synced_mutex;
// Null means that nothing is recorded. Otherwise it points to a vector owned by the running test,
// which must reset it before that vector goes away.
std::vector<std::string>* g_synced = nullptr;
}  // namespace

// Having the same name and C linkage as the library function, this definition is the one the
// linker picks for calls in the test program. It goes to the kernel by system call, because
// calling fsync here would call itself again. The lock is released before that, so a slow flush
// does not hold up other threads.
extern "C" int fsync(int fd) {
  {
    std::lock_guard lock(g_synced_mutex);
    if (g_synced) {
      char target[4096];
      // The link in /proc shows the name the open file has right now, so a flush before a rename
      // shows the old name and one after it the new name. readlink adds no closing NUL, hence the
      // explicit length below.
      const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
      g_synced->push_back(n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "?");
    }
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace tamorlink {
namespace {

namespace fs = std::filesystem;

// Returns the whole content without changing any byte. A missing file also gives an empty string,
// so an empty result alone does not show that the file exists.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Creates missing parent folders first and replaces the content of a file that is already there.
// The temporary stream is closed at the end of the statement, so the bytes can be read at once.
void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A fresh folder tree per fixture:
//   appdata/data/f ("hello"), appdata/data/link -> outside, appdata/databases/db,
//   tmp/t, outside/secret.
// With linked_app_data, the app data folder is reached through a link (a linked home).
struct Tree {
  fs::path root;
  AppFolders folders;

  explicit Tree(bool linked_app_data = false) {
    // mkdtemp writes the chosen name over the X letters, so it needs a string of its own that it
    // may change.
    std::string pattern = (fs::temp_directory_path() / "tl-fs-XXXXXX").string();
    // The tests compare paths as text. Resolving links in the temporary folder's own path keeps
    // the expected texts equal to what the kernel or a resolved path reports.
    root = fs::canonical(::mkdtemp(pattern.data()));
    const fs::path app_data = linked_app_data ? root / "real-appdata" : root / "appdata";
    put(app_data / "data/f", "hello");
    put(app_data / "databases/db", "db");
    put(root / "tmp/t", "temp");
    put(root / "outside/secret", "secret");
    fs::create_directory_symlink(root / "outside", app_data / "data/link");
    // The real folder has another name here, so the configured app data path can only be reached
    // through this link.
    if (linked_app_data) fs::create_directory_symlink(app_data, root / "appdata");
    folders.home = root.string();
    folders.app_data = (root / "appdata").string();
    folders.app_local_data = (root / "state").string();
    folders.temp = (root / "tmp").string();
  }
  // Uses error codes because an exception from a destructor would end the test program. remove_all
  // deletes links without entering them, so a link to a folder such as /etc does no harm.
  ~Tree() {
    std::error_code ec;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
  }
  std::string app(const std::string& relative) const { return folders.app_data + "/" + relative; }

  // Every entry below the root with its kind and content, links not followed.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      const auto rel = fs::relative(e.path(), root).string();
      // Asked before is_directory, which follows links and would report a link to a folder as a
      // folder.
      if (e.is_symlink())
        out[rel] = "link " + fs::read_symlink(e.path()).string();
      else if (e.is_directory())
        out[rel] = "dir";
      else
        out[rel] = "file " + slurp(e.path());
    }
    return out;
  }
};

// The program's wiring over real folders: the scopes are the configured ones.
struct FsBridge {
  Tree tree;
  fakes::FakePlatform platform;
  AppContext app;
  EventHub events{platform};
  TaskPool pool{2};
  CommandRouter router{app, platform, events, pool};

  // The scopes come from the config files in the source tree, so a change of the shipped
  // permissions shows up in these tests. Only the folders are swapped for those of the tree.
  explicit FsBridge(bool linked_app_data = false)
      : tree(linked_app_data),
        app(build_app_context_from(fakes::configured(fakes::read_source_file("config/app.json")),
                                   fakes::configured(fakes::read_source_file("config/permissions.json")), nullptr,
                                   tree.folders)) {
    register_core_commands(router);
    register_fs_commands(router);
    register_http_commands(router);  // its body-to-file transfer names paths as these commands do
  }

  // Sends the call as the main page and waits for the answer, which also records the thread that
  // gave it. The origin is overwritten here, so a test need not set it.
  fakes::Answer call(InvokeCall call) {
    call.origin = fakes::main_origin();
    fakes::PendingAnswer pending;
    router.invoke(call, pending.responder());
    return pending.get();
  }
  fakes::Answer call(const std::string& command, const json& args) {
    InvokeCall c;
    c.command = command;
    c.args = args;
    return call(std::move(c));
  }
  // The success value; fails the test with the error otherwise.
  ordered_json ok(const std::string& command, const json& args) {
    // A failed expectation is reported but does not stop the test; the caller then gets whatever
    // value the failed result holds.
    const auto a = call(command, args);
    EXPECT_TRUE(a.result.ok) << command << " " << args.dump() << ": " << a.result.error;
    return a.result.value;
  }
  std::string error(const std::string& command, const json& args) {
    const auto a = call(command, args);
    EXPECT_FALSE(a.result.ok) << command << " " << args.dump() << " answered " << a.result.value.dump();
    return a.result.error;
  }
};

// Builds arguments for a path relative to the app data folder, which is base folder 14 in these
// calls. The options are taken by value, so adding the base does not change the caller's object.
// An absolute path may be passed as well, since it ignores the base.
json at_app(const std::string& relative, json options = json::object()) {
  options["baseDir"] = 14;
  return {{"path", relative}, {"options", options}};
}

// The form in which the body is the text itself, so path and options have to travel in headers:
// the path percent-encoded and the options as JSON text.
InvokeCall text_call(const std::string& body, std::map<std::string, std::string> headers) {
  InvokeCall c;
  c.command = "plugin:fs|write_text_file";
  c.body = body;
  c.headers = std::move(headers);
  return c;
}

// ---- scopes -----------------------------------------------------------------------------------

struct PathKind {
  const char* name;
  std::function<std::string(const Tree&)> path;  // as the page passes it
  bool relative;                                  // then with base folder 14
  std::function<std::string(const Tree&)> shown;  // as refusals name it
};

// The order is part of the contract: the columns of ScopeRow::admitted are matched to this list by
// position. A new kind has to be added to each row as well.
const std::vector<PathKind>& path_kinds() {
  static const std::vector<PathKind> kinds = {
      {"a file in data", [](const Tree&) { return "data/f"; }, true, [](const Tree& t) { return t.app("data/f"); }},
      {"the data folder", [](const Tree&) { return "data"; }, true, [](const Tree& t) { return t.app("data"); }},
      {"the app data folder", [](const Tree& t) { return t.folders.app_data; }, false,
       [](const Tree& t) { return t.folders.app_data; }},
      {"a database", [](const Tree&) { return "databases/db"; }, true,
       [](const Tree& t) { return t.app("databases/db"); }},
      {"a temp file", [](const Tree& t) { return t.folders.temp + "/t"; }, false,
       [](const Tree& t) { return t.folders.temp + "/t"; }},
      {"outside", [](const Tree& t) { return (t.root / "outside/secret").string(); }, false,
       [](const Tree& t) { return (t.root / "outside/secret").string(); }},
      {"out via ..", [](const Tree&) { return "data/../../outside/secret"; }, true,
       [](const Tree& t) { return (t.root / "outside/secret").string(); }},
      {"through a link in data", [](const Tree&) { return "data/link/secret"; }, true,
       [](const Tree& t) { return t.app("data/link/secret"); }},
      {"the link in data itself", [](const Tree&) { return "data/link"; }, true,
       [](const Tree& t) { return t.app("data/link"); }},
  };
  return kinds;
}

// Adds the base folder under the key the command expects, since rename and copy_file have one key
// for each of their two paths. Without a relative path the options stay as they are, or become an
// empty object.
json with_base(json args, const char* base_key, bool relative) {
  if (!args.contains("options")) args["options"] = json::object();
  if (relative) args["options"][base_key] = 14;
  return args;
}

InvokeCall plain(const std::string& command, json args) {
  InvokeCall c;
  c.command = "plugin:fs|" + command;
  c.args = std::move(args);
  return c;
}

using CallFor = std::function<InvokeCall(const Tree&, const std::string& path, bool relative)>;

// Makes the call for commands with a single path. The lambda copies command and options, because
// it is run long after this function has returned.
CallFor one_path(const std::string& command, json options = json::object()) {
  return [=](const Tree&, const std::string& path, bool relative) {
    return plain(command, with_base({{"path", path}, {"options", options}}, "baseDir", relative));
  };
}

// A command, or one of its two paths, with the answer expected for each kind of path.
struct ScopeRow {
  const char* name;
  CallFor call;
  // Admitted per path kind, in the order of path_kinds().
  std::vector<bool> admitted;
};

TEST(FsScopes, EachCommandReachesOnlyItsFolders) {
  const bool Y = true, N = false;
  // The last column separates two groups. rename, remove and lstat work on the link itself, so the
  // link in data is admitted; stat, exists, read_dir, open and copy_file follow it to the outside
  // folder and are refused. The fifth column shows that the temp folder is open to copy_file
  // alone.
  const ScopeRow rows[] = {
      {"mkdir", one_path("mkdir", {{"recursive", true}}), {Y, Y, N, Y, N, N, N, N, N}},
      {"open", one_path("open", {{"read", true}}), {Y, Y, N, N, N, N, N, N, N}},
      {"rename from",
       [](const Tree& t, const std::string& path, bool rel) {
         // The other end of the rename is a path that is admitted, so the answer depends only on
         // the path under test. The same holds for the next row and for both copy_file rows.
         json a = with_base({{"oldPath", path}, {"newPath", t.app("data/moved")}}, "oldPathBaseDir", rel);
         return plain("rename", a);
       },
       {Y, Y, N, N, N, N, N, N, Y}},
      {"rename to",
       [](const Tree& t, const std::string& path, bool rel) {
         json a = with_base({{"oldPath", t.app("data/f")}, {"newPath", path}}, "newPathBaseDir", rel);
         return plain("rename", a);
       },
       {Y, Y, N, N, N, N, N, N, Y}},
      {"remove", one_path("remove", {{"recursive", true}}), {Y, Y, Y, Y, N, N, N, N, Y}},
      {"stat", one_path("stat"), {Y, Y, Y, Y, N, N, N, N, N}},
      {"lstat", one_path("lstat"), {Y, Y, Y, Y, N, N, N, N, Y}},
      {"exists", one_path("exists"), {Y, Y, Y, Y, N, N, N, N, N}},
      {"read_dir", one_path("read_dir"), {Y, Y, Y, Y, N, N, N, N, N}},
      {"copy_file from",
       [](const Tree& t, const std::string& path, bool rel) {
         return plain("copy_file",
                      with_base({{"fromPath", path}, {"toPath", t.app("data/copy")}}, "fromPathBaseDir", rel));
       },
       {Y, Y, Y, Y, Y, N, N, N, N}},
      {"copy_file to",
       [](const Tree& t, const std::string& path, bool rel) {
         return plain("copy_file",
                      with_base({{"fromPath", t.app("data/f")}, {"toPath", path}}, "toPathBaseDir", rel));
       },
       {Y, Y, Y, Y, Y, N, N, N, N}},
      {"write_text_file",
       [](const Tree&, const std::string& path, bool rel) {
         // Headers carry the path percent-encoded, so "data/f" becomes "data%2Ff". The unsigned
         // loop variable keeps bytes above 127 in the range isalnum accepts, and four chars hold a
         // percent sign, two digits and the closing NUL.
         std::string encoded;
         for (unsigned char ch : path) {
           if (std::isalnum(ch) || ch == '.' || ch == '-' || ch == '_') {
             encoded += static_cast<char>(ch);
           } else {
             char buf[4];
             std::snprintf(buf, sizeof buf, "%%%02X", ch);
             encoded += buf;
           }
         }
         return text_call("x", {{"path", encoded}, {"options", rel ? R"({"baseDir":14})" : "{}"}});
       },
       {Y, Y, N, N, N, N, N, N, N}},
      // No body behind the id: an admitted path ends at the id, a refused one before it.
      {"http body to file",
       [](const Tree&, const std::string& path, bool rel) {
         InvokeCall c;
         c.command = "plugin:http|fetch_read_body_to_file";
         c.args = with_base({{"rid", 4000000000u}, {"path", path}}, "baseDir", rel);
         return c;
       },
       {Y, Y, N, N, N, N, N, N, N}},
  };
  const auto& kinds = path_kinds();
  for (const auto& row : rows) {
    // A short row would otherwise be read past its end below.
    ASSERT_EQ(row.admitted.size(), kinds.size()) << row.name;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      const PathKind& kind = kinds[k];
      SCOPED_TRACE(std::string(row.name) + " of " + kind.name);
      // Each pair gets a new tree, because an admitted remove or rename would take away files that
      // the next pair needs.
      FsBridge bridge;
      const Tree& t = bridge.tree;
      const auto before = t.snapshot();
      const auto answer = bridge.call(row.call(t, kind.path(t), kind.relative));
      // Checks touch the disk: they run on the pool, as the operation does.
      EXPECT_NE(answer.thread, std::this_thread::get_id());
      const std::string refusal = "forbidden path: " + kind.shown(t);
      if (row.admitted[k]) {
        // Admitted means only that the scope let the path through. The operation may still fail,
        // for example when read_dir is given a file, so success is not asked for here.
        EXPECT_FALSE(answer.result.error.starts_with("forbidden path: ")) << answer.result.error;
        // A successful open leaves a file open under the returned id, so it is closed again.
        if (answer.result.ok && row.name == std::string("open"))
          bridge.ok("plugin:resources|close", {{"rid", answer.result.value}});
      } else {
        EXPECT_FALSE(answer.result.ok);
        EXPECT_EQ(answer.result.error, refusal);
        // A refusal must come before any change to the disk.
        EXPECT_EQ(t.snapshot(), before);
      }
      // Whatever was admitted, nothing outside the scopes changed.
      EXPECT_EQ(slurp(t.root / "outside/secret"), "secret");
      EXPECT_EQ(fs::directory_iterator(t.root / "outside")->path().filename(), "secret");
    }
  }
}

// Checks that a path is judged by where its links lead. A link that stays within data works, while
// one that leads out of the scope is refused under the name the page used.
TEST(FsScopes, LinksAreResolvedBeforeTheCheck) {
  FsBridge bridge;
  const Tree& t = bridge.tree;
  fs::create_directory(t.app("data/sub"));
  put(t.app("data/sub/x"), "inner");
  fs::create_directory_symlink(t.app("data/sub"), t.app("data/inner"));          // stays in data
  fs::create_symlink(t.root / "outside/new", t.app("data/dangling"));            // target missing
  fs::create_symlink(t.app("databases/db"), t.app("data/db-link"));              // in app data, not data
  // The target is relative to the link's own folder, so the link points to itself and the kernel
  // gives up after too many steps.
  fs::create_symlink("loop", t.app("data/loop"));
  fs::create_symlink("/etc", t.app("data/etc"));

  // The 5 bytes are the text "inner", so the path through the link reached the right file.
  EXPECT_EQ(bridge.ok("plugin:fs|stat", at_app("data/inner/x"))["size"], 5);
  const std::string etc_passwd = t.app("data/etc/passwd");
  struct Case {
    const char* command;
    json args;
    std::string error;
  };
  const Case cases[] = {
      // A create through a dangling link would land outside.
      {"write_text_file", {{"path", "data/dangling"}, {"data", "x"}, {"options", {{"baseDir", 14}}}},
       "forbidden path: " + t.app("data/dangling")},
      {"open", at_app("data/dangling", {{"write", true}, {"create", true}}), "forbidden path: " + t.app("data/dangling")},
      {"mkdir", at_app("data/dangling/d", {{"recursive", true}}), "forbidden path: " + t.app("data/dangling/d")},
      // The global scope admits data only: a link from data into databases does not widen it.
      {"open", at_app("data/db-link", {{"read", true}}), "forbidden path: " + t.app("data/db-link")},
      {"read_dir", at_app("data/etc"), "forbidden path: " + t.app("data/etc")},
      {"stat", at_app("data/etc/passwd"), "forbidden path: " + etc_passwd},
      {"remove", at_app("data/etc/passwd"), "forbidden path: " + etc_passwd},
      {"copy_file", {{"fromPath", etc_passwd}, {"toPath", t.app("data/copy")}}, "forbidden path: " + etc_passwd},
      {"stat", at_app("data/loop"),
       "failed to resolve path: " + t.app("data/loop") + " with error: Too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
    EXPECT_EQ(bridge.error(std::string("plugin:fs|") + c.command, c.args), c.error);
  }
  // The refused create and copy must leave nothing behind, neither at the link's target nor at the
  // copy's destination.
  EXPECT_FALSE(fs::exists(t.root / "outside/new"));
  EXPECT_FALSE(fs::exists(t.app("data/copy")));
  // The link itself may be inspected and removed; what it points to stays.
  EXPECT_EQ(bridge.ok("plugin:fs|lstat", at_app("data/etc"))["isSymlink"], true);
  // Removing works on the name itself, so no recursive option is needed although the link points
  // to a folder.
  bridge.ok("plugin:fs|remove", at_app("data/etc"));
  EXPECT_FALSE(fs::is_symlink(t.app("data/etc")));
  EXPECT_TRUE(fs::exists("/etc/passwd"));
}

// The scopes name the app data folder through the link, while resolved paths lie in the real one.
// Both sides must be resolved before they are compared, or each file of a linked home would be
// refused. The refusal at the end still uses the path through the link.
TEST(FsScopes, AppDataFolderBehindALink) {
  FsBridge bridge(/*linked_app_data=*/true);
  const Tree& t = bridge.tree;
  EXPECT_EQ(bridge.ok("plugin:fs|stat", at_app("data/f"))["size"], 5);
  bridge.ok("plugin:fs|write_text_file", {{"path", t.app("data/n.txt")}, {"data", "n"}});
  EXPECT_EQ(slurp(t.root / "real-appdata/data/n.txt"), "n");
  EXPECT_EQ(bridge.error("plugin:fs|read_dir", at_app("data/link")), "forbidden path: " + t.app("data/link"));
}

TEST(FsScopes, BaseFoldersAndRelativePaths) {
  FsBridge bridge;
  const Tree& t = bridge.tree;
  struct Case {
    json args;
    std::string error;
  };
  // The rows cover an unknown base folder, a relative path with no base, options and a base of the
  // wrong type, and a missing path. A relative path without a base is refused as it stands and is
  // not taken from the working folder of the program.
  const Case cases[] = {
      {{{"path", "data/f"}, {"options", {{"baseDir", 3}}}}, "unsupported base directory"},
      {{{"path", "data/f"}}, "forbidden path: data/f"},
      {{{"path", "data/f"}, {"options", "x"}},
       "invalid args `options` for command `plugin:fs|stat`: invalid type: expected a map of options"},
      {{{"path", "data/f"}, {"options", {{"baseDir", "x"}}}},
       "invalid args `options` for command `plugin:fs|stat`: baseDir: invalid type: string \"x\", expected u64"},
      {json::object(), "invalid args `path` for command `plugin:fs|stat`: command plugin:fs|stat missing required key path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    EXPECT_EQ(bridge.error("plugin:fs|stat", c.args), c.error);
  }
  // An absolute path ignores the base folder.
  EXPECT_EQ(bridge.ok("plugin:fs|stat", at_app(t.app("data/f")))["size"], 5);
}

// ---- files ------------------------------------------------------------------------------------

TEST(FsOpen, FlagsDecideWhatHappens) {
  FsBridge bridge;
  const Tree& t = bridge.tree;
  const std::string missing = t.app("data/missing");
  struct Case {
    const char* name;
    json args;
    std::string error;  // empty: a resource id
  };
  // The rows share one tree and run in order: the second createNew fails because the first one
  // made the file. The last row is turned down for its options alone, whatever the disk holds.
  const Case cases[] = {
      {"createNew on a new name", at_app("data/new", {{"write", true}, {"createNew", true}}), ""},
      {"createNew again", at_app("data/new", {{"write", true}, {"createNew", true}}),
       "failed to open file at path: " + t.app("data/new") + " with error: File exists"},
      {"read by default", at_app("data/f"), ""},
      {"read of a missing file", at_app("data/missing"),
       "failed to open file at path: " + missing + " with error: No such file or directory"},
      {"write without create", at_app("data/missing", {{"write", true}}),
       "failed to open file at path: " + missing + " with error: No such file or directory"},
      {"write and create", at_app("data/created", {{"write", true}, {"create", true}}), ""},
      {"create without write", at_app("data/x", {{"create", true}}),
       "invalid open options: create, createNew and truncate need write or append"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto a = bridge.call("plugin:fs|open", c.args);
    if (c.error.empty()) {
      ASSERT_TRUE(a.result.ok) << a.result.error;
      ASSERT_TRUE(a.result.value.is_number_unsigned());
      bridge.ok("plugin:resources|close", {{"rid", a.result.value}});
    } else {
      EXPECT_EQ(a.result.error, c.error);
    }
  }
  EXPECT_TRUE(fs::is_regular_file(t.app("data/created")));
  // The rejected options must not have created the file on the way.
  EXPECT_FALSE(fs::exists(t.app("data/x")));
}

TEST(FsWrite, BytesFromListsAndBodiesThenStat) {
  FsBridge bridge;
  const Tree& t = bridge.tree;
  const auto rid = bridge.ok("plugin:fs|open", at_app("data/out.bin", {{"write", true}, {"createNew", true}}));
  // The answer is the count of bytes written. The zero is part of the data and must not end it.
  EXPECT_EQ(bridge.ok("plugin:fs|write", {{"rid", rid}, {"data", {104, 105, 0}}}), 3);
  InvokeCall raw;
  raw.command = "plugin:fs|write";
  raw.args = {{"rid", rid}};
  // One byte 0xff and the six characters of " there" make 7. That byte is not valid UTF-8, so the
  // body has to pass through as raw bytes.
  raw.body = std::string("\xff there", 7);
  // Names the argument that the raw body stands for; the id still comes from the normal arguments.
  raw.body_key = "data";
  const auto a = bridge.call(raw);
  EXPECT_NE(a.thread, std::this_thread::get_id());
  EXPECT_EQ(a.result.value, 7);

  const std::string prefix = "invalid args `data` for command `plugin:fs|write`: ";
  struct Case {
    json data;
    std::string error;
  };
  const Case bad[] = {
      {{1, 256}, prefix + "invalid value: integer `256`, expected u8"},
      {{-1}, prefix + "invalid value: integer `-1`, expected u8"},
      {{1.5}, prefix + "invalid type: floating point, expected u8"},
      {"hi", prefix + "invalid type: string, expected a sequence of bytes"},
  };
  // The whole list is checked before anything is written: the 1 in front of 256 must not reach the
  // file, which the content check at the end would show.
  for (const auto& c : bad) EXPECT_EQ(bridge.error("plugin:fs|write", {{"rid", rid}, {"data", c.data}}), c.error);
  EXPECT_EQ(bridge.error("plugin:fs|write", {{"rid", rid}}),
            prefix + "command plugin:fs|write missing required key data");

  bridge.ok("plugin:resources|close", {{"rid", rid}});
  // The id dies with the close, so a late write gets an error and does not reach a file.
  EXPECT_EQ(bridge.error("plugin:fs|write", {{"rid", rid}, {"data", {1}}}),
            "resource id " + rid.dump() + " is invalid");
  // Three bytes from the list and seven from the body follow each other, since both writes went
  // through the same open file. The length is given because the text holds a NUL.
  EXPECT_EQ(slurp(t.app("data/out.bin")), std::string("hi\0\xff there", 10));

  const auto info = bridge.ok("plugin:fs|stat", at_app("data/out.bin"));
  EXPECT_EQ(info["size"], 10);
  EXPECT_EQ(info["isFile"], true);
  EXPECT_EQ(info["isDirectory"], false);
}

TEST(FsStat, FieldsOfFilesFoldersAndLinks) {
  FsBridge bridge;
  const Tree& t = bridge.tree;
  ::chmod(t.app("data/f").c_str(), 0444);
  // The kernel's own answer serves as the reference, read after the chmod so that mode and times
  // are the current ones.
  struct stat st {};
  ASSERT_EQ(::stat(t.app("data/f").c_str(), &st), 0);

  const auto file = bridge.ok("plugin:fs|stat", at_app("data/f"));
  // The answer keeps its keys in the order of insertion, so this compares the order of the fields
  // as well as their names.
  std::vector<std::string> keys;
  for (const auto& [key, _] : file.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"isFile", "isDirectory", "isSymlink", "size", "mtime", "atime", "birthtime",
                                            "readonly", "fileAttributes", "dev", "ino", "mode", "nlink", "uid", "gid",
                                            "rdev", "blksize", "blocks"}));
  // Times are whole milliseconds with the rest cut off: 5 seconds and 1999999 nanoseconds give
  // 5001.
  EXPECT_EQ(file["mtime"], static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
  EXPECT_EQ(file["readonly"], true);
  EXPECT_EQ(file["fileAttributes"], nullptr);
  EXPECT_EQ(file["ino"], st.st_ino);
  EXPECT_EQ(file["mode"], st.st_mode);
  EXPECT_EQ(file["uid"], st.st_uid);

  struct Case {
    const char* command;
    const char* path;
    bool is_file, is_dir, is_link, readonly;
  };
  // lstat on the link reports a link and nothing else, although its target is a folder. The
  // writable files and folders show that readonly is not simply true throughout.
  const Case cases[] = {
      {"stat", "data", false, true, false, false},
      {"lstat", "data/link", false, false, true, false},
      {"lstat", "databases/db", true, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.path);
    const auto v = bridge.ok(std::string("plugin:fs|") + c.command, at_app(c.path));
    EXPECT_EQ(v["isFile"], c.is_file);
    EXPECT_EQ(v["isDirectory"], c.is_dir);
    EXPECT_EQ(v["isSymlink"], c.is_link);
    EXPECT_EQ(v["readonly"], c.readonly);
  }
  EXPECT_EQ(bridge.error("plugin:fs|stat", at_app("data/none")),
            "failed to get information about path: " + t.app("data/none") + " with error: No such file or directory");
}

TEST(FsExists, TrueFalseAndErrors) {
  FsBridge bridge;
  const Tree& t = bridge.tree;
  // A path below a regular file, such as "data/f/below", counts as absent and is no error, even
  // though the kernel gives another reason for it than for a plain missing name.
  const std::pair<const char*, bool> cases[] = {{"data/f", true}, {"data", true}, {"data/none", false},
                                                {"data/f/below", false}, {"databases/db", true}};
  for (const auto& [path, exists] : cases) EXPECT_EQ(bridge.ok("plugin:fs|exists", at_app(path)), exists) << path;
  // With its mode set to 0 the folder cannot be searched, so whether x exists is unknown and the
  // command must report an error, not false. The mode is put back at the end so that the tree can
  // be deleted.
  fs::create_directory(t.app("data/closed"));
  ::chmod(t.app("data/closed").c_str(), 0);
  // The superuser passes permission checks, so the error cannot be produced when the tests run as
  // root.
  if (::geteuid() != 0)
    EXPECT_EQ(bridge.error("plugin:fs|exists", at_app("data/closed/x")),
              "failed to check if path exists: " + t.app("data/closed/x") + " with error: Permission denied");
  ::chmod(t.app("data/closed").c_str(), 0700);
}

TEST(FsReadDir, EntriesWithTheirKinds) {
  FsBridge bridge;
  const Tree& t = bridge.tree;
  fs::create_directory(t.app("data/sub"));
  put(t.app("data/.hidden"), "");
  const auto entries = bridge.ok("plugin:fs|read_dir", at_app("data"));
  // The lists are compared in order, so the entries must come sorted by name whatever order the
  // folder gives. Hidden files are listed, and the link appears as a link and not as the folder
  // behind it.
  const ordered_json expected = {
      {{"name", ".hidden"}, {"isDirectory", false}, {"isFile", true}, {"isSymlink", false}},
      {{"name", "f"}, {"isDirectory", false}, {"isFile", true}, {"isSymlink", false}},
      {{"name", "link"}, {"isDirectory", false}, {"isFile", false}, {"isSymlink", true}},
      {{"name", "sub"}, {"isDirectory", true}, {"isFile", false}, {"isSymlink", false}},
  };
  EXPECT_EQ(entries, expected);
  EXPECT_EQ(bridge.ok("plugin:fs|read_dir", at_app("data/sub")), ordered_json::array());
  EXPECT_EQ(bridge.error("plugin:fs|read_dir", at_app("data/f")),
            "failed to read directory at path: " + t.app("data/f") + " with error: Not a directory");
}

TEST(FsMkdir, RecursiveModesAndExisting) {
  FsBridge bridge;
  const Tree& t = bridge.tree;
  struct Case {
    json args;
    std::string error;  // empty: succeeds
  };
  // The rows build on each other. Once "a/b/c" exists, a recursive call accepts it and a plain one
  // fails. Recursive does not excuse a regular file in the way, and without it a missing parent is
  // an error.
  const Case cases[] = {
      {at_app("data/a/b/c", {{"recursive", true}, {"mode", 0700}}), ""},
      {at_app("data/a/b/c", {{"recursive", true}}), ""},
      {at_app("data/a/b/c"), "failed to create directory at path: " + t.app("data/a/b/c") + " with error: File exists"},
      {at_app("data/x/y"), "failed to create directory at path: " + t.app("data/x/y") +
                               " with error: No such file or directory"},
      {at_app("data/f", {{"recursive", true}}),
       "failed to create directory at path: " + t.app("data/f") + " with error: File exists"},
      {at_app("databases/attachments"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    const auto a = bridge.call("plugin:fs|mkdir", c.args);
    if (c.error.empty())
      EXPECT_TRUE(a.result.ok) << a.result.error;
    else
      EXPECT_EQ(a.result.error, c.error);
  }
  EXPECT_TRUE(fs::is_directory(t.app("databases/attachments")));
  struct stat st {};
  ASSERT_EQ(::stat(t.app("data/a/b/c").c_str(), &st), 0);
  // The later calls for the same folder gave no mode and must not have changed the one set when it
  // was created.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// The page may choose permission bits, never set-user-id, set-group-id or sticky bits.
TEST(FsModes, SpecialBitsAreMaskedOff) {
  FsBridge bridge;
  const Tree& t = bridge.tree;
  // The process mask would take bits away from new files and hide what the command itself removed.
  // It applies to the whole process, so the old one is set again at the end.
  const mode_t old_mask = ::umask(0);
  struct Case {
    const char* name;
    std::string command;
    json args;
    std::string path;
    mode_t expected;
  };
  const Case cases[] = {
      {"open createNew 6777", "plugin:fs|open", at_app("data/o", {{"write", true}, {"createNew", true}, {"mode", 06777}}),
       t.app("data/o"), 0777},
      {"open create 4755", "plugin:fs|open", at_app("data/p", {{"write", true}, {"create", true}, {"mode", 04755}}),
       t.app("data/p"), 0755},
      {"write_text_file 2770", "plugin:fs|write_text_file",
       {{"path", "data/w"}, {"data", "x"}, {"options", {{"baseDir", 14}, {"mode", 02770}}}}, t.app("data/w"), 0770},
      {"mkdir 1777", "plugin:fs|mkdir", at_app("data/d", {{"mode", 01777}}), t.app("data/d"), 0777},
      {"mkdir recursive 7700", "plugin:fs|mkdir", at_app("data/r/s", {{"recursive", true}, {"mode", 07700}}),
       t.app("data/r/s"), 0700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto value = bridge.ok(c.command, c.args);
    // Only open answers with a number, the id of a file that then has to be closed.
    if (value.is_number_unsigned()) bridge.ok("plugin:resources|close", {{"rid", value}});
    struct stat st {};
    ASSERT_EQ(::stat(c.path.c_str(), &st), 0);
    // The comparison keeps the three special bits, so a leftover one fails the test. Asking for
    // 06777 must give 0777, and 07700 must give 0700.
    EXPECT_EQ(st.st_mode & 07777, c.expected);
  }
  ::umask(old_mask);
}

TEST(FsRemove, FilesFoldersAndTrees) {
  FsBridge bridge;
  const Tree& t = bridge.tree;
  put(t.app("data/tree/a"), "a");
  put(t.app("data/tree/sub/b"), "b");
  // Placed deep in the tree to check that a recursive remove deletes the link and does not empty
  // the folder behind it.
  fs::create_directory_symlink(t.root / "outside", t.app("data/tree/sub/out"));
  fs::create_directory(t.app("data/empty"));
  struct Case {
    json args;
    std::string error;
  };
  // The plain remove of the full folder must fail first and leave it whole for the recursive one.
  // The file is removed twice, and the second time its absence is an error.
  const Case cases[] = {
      {at_app("data/tree"), "failed to remove path: " + t.app("data/tree") + " with error: Directory not empty"},
      {at_app("data/tree", {{"recursive", true}}), ""},
      {at_app("data/empty"), ""},
      {at_app("data/f"), ""},
      {at_app("data/f"), "failed to remove path: " + t.app("data/f") + " with error: No such file or directory"},
      {at_app("data/link"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    const auto a = bridge.call("plugin:fs|remove", c.args);
    if (c.error.empty())
      EXPECT_TRUE(a.result.ok) << a.result.error;
    else
      EXPECT_EQ(a.result.error, c.error);
  }
  // Compares all that is left, so both a missed deletion and one too many show up, including the
  // file behind the two links.
  EXPECT_EQ(t.snapshot(), (std::map<std::string, std::string>{{"appdata", "dir"},
                                                              {"appdata/data", "dir"},
                                                              {"appdata/databases", "dir"},
                                                              {"appdata/databases/db", "file db"},
                                                              {"outside", "dir"},
                                                              {"outside/secret", "file secret"},
                                                              {"tmp", "dir"},
                                                              {"tmp/t", "file temp"}}));
}

TEST(FsRenameAndCopy, WithinDataAndFromTemp) {
  FsBridge bridge;
  const Tree& t = bridge.tree;
  fs::create_directory(t.app("data/sub"));
  // Only the old path is relative and has a base; the new one is absolute. Each path is worked out
  // with its own key.
  bridge.ok("plugin:fs|rename", {{"oldPath", "data/f"},
                                 {"newPath", t.app("data/sub/g")},
                                 {"options", {{"oldPathBaseDir", 14}}}});
  EXPECT_FALSE(fs::exists(t.app("data/f")));
  EXPECT_EQ(slurp(t.app("data/sub/g")), "hello");
  EXPECT_EQ(bridge.error("plugin:fs|rename", {{"oldPath", t.app("data/sub/g")}, {"newPath", t.app("data/no/g")}}),
            "failed to rename old path: " + t.app("data/sub/g") + " to new path: " + t.app("data/no/g") +
                " with error: No such file or directory");

  // The target already holds "hello" from the rename, so the copy has to replace the content. The
  // source must keep its own.
  bridge.ok("plugin:fs|copy_file", {{"fromPath", t.folders.temp + "/t"},
                                    {"toPath", "data/sub/g"},
                                    {"options", {{"toPathBaseDir", 14}}}});
  EXPECT_EQ(slurp(t.app("data/sub/g")), "temp");
  EXPECT_EQ(slurp(t.folders.temp + "/t"), "temp");
  EXPECT_EQ(bridge.error("plugin:fs|copy_file", {{"fromPath", t.app("data/none")}, {"toPath", t.app("data/c")}}),
            "failed to copy file from path: " + t.app("data/none") + " to path: " + t.app("data/c") +
                " with error: No such file or directory");
}

// A download is written under a temporary name and renamed into place: after a power cut the
// real name must never show a short file, so the data reaches the disk before the rename does.
TEST(FsRenameAndCopy, RenameFlushesTheFileBeforeItTakesItsName) {
  FsBridge bridge;
  const Tree& t = bridge.tree;
  const auto rid = bridge.ok("plugin:fs|open", at_app("data/doc.download", {{"write", true}, {"createNew", true}}));
  bridge.ok("plugin:fs|write", {{"rid", rid}, {"data", json::array({1, 2, 3})}});
  // Closed before recording begins, so the flushes seen below belong to the rename alone.
  bridge.ok("plugin:resources|close", {{"rid", rid}});

  std::vector<std::string> synced;
  {
    std::lock_guard lock(g_synced_mutex);
    g_synced = &synced;
  }
  // The call returns only after the answer has arrived from the pool, so the flushes made before
  // it are in the list by the time recording is switched off.
  bridge.ok("plugin:fs|rename", {{"oldPath", "data/doc.download"},
                                 {"newPath", "data/doc"},
                                 {"options", {{"oldPathBaseDir", 14}, {"newPathBaseDir", 14}}}});
  {
    std::lock_guard lock(g_synced_mutex);
    g_synced = nullptr;
  }
  // The file under its old name (so before the rename), then the folder holding the new entry.
  EXPECT_EQ(synced, (std::vector<std::string>{t.app("data/doc.download"), t.app("data")}));
  EXPECT_EQ(slurp(t.app("data/doc")), std::string("\x01\x02\x03"));
}

// copy_file while another process flips its source, or the folder of its target, between an
// entry of ours and a link out of the scope: the copy never carries an outside byte in, and
// never writes outside.
TEST(FsRenameAndCopy, ALinkSwappedInAfterTheCheckIsNeverFollowed) {
  FsBridge bridge;
  const Tree& t = bridge.tree;
  const fs::path outside = t.root / "outside";
  // Gives back only whether the copy succeeded. While names are being swapped a refusal is a
  // proper outcome, so failures are not counted as errors.
  const auto copy = [&](const std::string& from, const std::string& to) {
    return bridge.call("plugin:fs|copy_file", {{"fromPath", from}, {"toPath", to}}).result.ok;
  };
  {
    SCOPED_TRACE("the source flips between a file and a link");
    // The flipper lives only in this block, so its swapping does not run on into the next part.
    testing_race::LinkFlipper flipper(t.app("data/flip"), outside / "secret",
                                      [](const fs::path& at) { testing_race::write_file(at, "inside"); });
    // A single try would seldom hit the short gap between check and open, hence the many rounds.
    // Whenever a copy succeeds it must hold "inside"; the text "secret" would mean that the link
    // was followed.
    for (int i = 0; i < 2000; ++i)
      if (copy(t.app("data/flip"), t.app("data/copy"))) ASSERT_EQ(slurp(t.app("data/copy")), "inside") << i;
  }
  {
    SCOPED_TRACE("the source's folder flips between a folder and a link");
    // Here the last name is an ordinary file on both sides and only its folder changes. Refusing
    // links at the last step alone would not be enough, since the outside folder has a file of the
    // same name.
    testing_race::LinkFlipper flipper(t.app("data/folder"), outside, [](const fs::path& at) {
      fs::create_directory(at);
      testing_race::write_file(at / "secret", "inside");
    });
    for (int i = 0; i < 2000; ++i)
      if (copy(t.app("data/folder/secret"), t.app("data/copy"))) ASSERT_EQ(slurp(t.app("data/copy")), "inside") << i;
  }
  {
    SCOPED_TRACE("the target's folder flips between a folder and a link");
    testing_race::LinkFlipper flipper(t.app("data/target"), outside, [](const fs::path& at) { fs::create_directory(at); });
    // The target bears the name of the outside file, so a write through the link would replace its
    // content and the check below would see "hello". The answers are ignored, as both outcomes are
    // allowed.
    for (int i = 0; i < 2000; ++i) copy(t.app("data/f"), t.app("data/target/secret"));
  }
  EXPECT_EQ(slurp(outside / "secret"), "secret");
  std::vector<std::string> names;
  // Looks for stray files, such as a temporary one made outside before the copy gave up.
  for (const auto& e : fs::directory_iterator(outside)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"secret"});
}

TEST(FsWriteTextFile, BodyWithHeadersOrPlainArgs) {
  FsBridge bridge;
  const Tree& t = bridge.tree;
  // A space and a two-byte letter test the decoding of the header. The path is absolute here and
  // relative in the encoded form, yet both name the same file.
  const std::string notes = t.app("data/Notiz \xc3\xbc.txt");
  const std::string encoded_notes = "data%2FNotiz%20%C3%BC.txt";
  const std::string app14 = R"({"baseDir":14,"append":false,"create":true})";
  struct Case {
    const char* name;
    InvokeCall call;
    // Checked after each row, so a failed call also shows that it left the file alone.
    std::string content;  // of the notes file afterwards
    std::string error;
  };
  InvokeCall plain_text = plain("write_text_file", {{"path", notes}, {"data", "plain"}});
  // Bytes 104 and 105 are "hi". The call is used twice and appends, so it yields "plainhi" after
  // "plain" and "bodyhi" after "body".
  InvokeCall plain_bytes = plain("write_text_file", {{"path", "data/Notiz ü.txt"}, {"data", {104, 105}},
                                                      {"options", {{"baseDir", 14}, {"append", true}}}});
  // The path comes in the normal arguments and only the data comes as the body, so no headers are
  // involved.
  InvokeCall data_as_body = plain("write_text_file", {{"path", notes}});
  data_as_body.body = "body";
  data_as_body.body_key = "data";
  const std::string missing = t.app("data/missing.txt");
  // The rows run in order on the same file, and each content builds on the row before: "eins",
  // then "eins zwei", then "drei" because a write without append starts afresh, then empty. An
  // empty body is valid text and clears the file. The last three rows fail, so "bodyhi" stays to
  // the end.
  const Case cases[] = {
      {"create", text_call("eins", {{"path", encoded_notes}, {"options", app14}}), "eins", ""},
      {"append", text_call(" zwei", {{"path", encoded_notes}, {"options", R"({"baseDir":14,"append":true})"}}),
       "eins zwei", ""},
      {"replace", text_call("drei", {{"path", encoded_notes}, {"options", app14}}), "drei", ""},
      {"empty text", text_call("", {{"path", encoded_notes}, {"options", app14}}), "", ""},
      {"plain text", plain_text, "plain", ""},
      {"plain bytes", plain_bytes, "plainhi", ""},
      {"data as the body", data_as_body, "body", ""},
      {"plain bytes again", plain_bytes, "bodyhi", ""},
      {"no create", text_call("x", {{"path", "data%2Fmissing.txt"}, {"options", R"({"baseDir":14,"create":false})"}}),
       "bodyhi", "failed to open file at path: " + missing + " with error: No such file or directory"},
      {"bad options", text_call("x", {{"path", encoded_notes}, {"options", "{baseDir"}}), "bodyhi",
       "invalid args `options` for command `plugin:fs|write_text_file`: invalid JSON text: {baseDir"},
      {"no path", text_call("x", {}), "bodyhi",
       "invalid args `path` for command `plugin:fs|write_text_file`: command plugin:fs|write_text_file missing "
       "required key path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto a = bridge.call(c.call);
    if (c.error.empty())
      EXPECT_TRUE(a.result.ok) << a.result.error;
    else
      EXPECT_EQ(a.result.error, c.error);
    EXPECT_EQ(slurp(notes), c.content);
  }
  // The row without create must not have made the file before it failed.
  EXPECT_FALSE(fs::exists(missing));
}

}  // namespace
}  // namespace tamorlink
