#pragma once
// Shared by the tests of the database, opener and device-information sets: a throw-away folder
// tree and a bridge whose application folders lie inside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "command_sets.hpp"
#include "host_fakes.hpp"

namespace tamorlink::testing_sets {

namespace fs = std::filesystem;

class TempTree {
 public:
  explicit TempTree(const std::string& name) {
    std::string pattern = (fs::temp_directory_path() / (name + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
  }
  ~TempTree() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const fs::path& root() const { return root_; }
  // Writes a file, folders included.
  fs::path write(const fs::path& relative, const std::string& content) const {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

 private:
  fs::path root_;
};

inline AppFolders folders_in(const fs::path& app_data, const fs::path& temp) {
  AppFolders f = fakes::test_folders();
  f.app_data = app_data.string();
  f.temp = temp.string();
  return f;
}

// The program's wiring with the given folders and one command set registered.
struct SetsBridge : fakes::Bridge {
  SetsBridge(const AppFolders& folders, void (*register_set)(CommandRouter&)) {
    app = fakes::test_app_context(folders);
    register_set(router);
  }
};

struct Expect {
  std::string command;
  json args;
  bool ok;
  ordered_json value;  // on success, compared as JSON text (so key order counts)
  std::string error;   // on failure
};

inline void expect_answer(const InvokeResult& result, const Expect& e) {
  ASSERT_EQ(result.ok, e.ok) << "error: " << result.error << " value: " << result.value.dump();
  if (e.ok) {
    EXPECT_EQ(result.value.dump(), e.value.dump());
  } else {
    EXPECT_EQ(result.error, e.error);
  }
}

inline void check(fakes::Bridge& bridge, const Expect& e) {
  SCOPED_TRACE(e.command + " " + e.args.dump());
  expect_answer(bridge.call(e.command, e.args).result, e);
}

}  // namespace tamorlink::testing_sets
