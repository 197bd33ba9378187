#pragma once
// A folder tree for the path fuzzers, made once per run: a data folder with files, a link that
// stays inside and links that lead out, and a folder outside it.
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz {

namespace fs = std::filesystem;

struct FixtureTree {
  fs::path root, app_data, data, outside;

  FixtureTree() {
    std::string pattern = (fs::temp_directory_path() / "tamorlink-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    root = fs::canonical(pattern);
    app_data = root / "app data";
    data = app_data / "data";
    outside = root / "outside";
    fs::create_directories(data / "sub");
    fs::create_directories(outside);
    std::ofstream(data / "doc") << "inside";
    std::ofstream(data / "sub" / "doc2") << "inside too";
    std::ofstream(app_data / "next-to-data") << "beside";
    std::ofstream(outside / "secret") << "outside";
    fs::create_symlink("doc", data / "link-in");
    fs::create_symlink("../../outside/secret", data / "link-out");
    fs::create_symlink(outside, data / "dir-out");
    fs::create_symlink("sub/../../next-to-data", data / "link-beside");
    fs::create_symlink("loop", data / "loop");
    fs::create_symlink("missing/x", data / "dangling");
  }

  // True when the real path lies inside the data folder (the folder itself included).
  bool inside_data(const std::string& real) const {
    const std::string base = data.string();
    return real == base || (real.starts_with(base) && real[base.size()] == '/');
  }

  static const FixtureTree& get() {
    static const FixtureTree tree;
    return tree;
  }
};

// Where an open descriptor really is.
inline std::string opened_path(int fd) {
  std::error_code ec;
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
}

}  // namespace fuzz
