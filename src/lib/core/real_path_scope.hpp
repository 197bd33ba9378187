#pragma once
// Path checks for the sets that reach files beside the fs set (databases, revealed items):
// a path is admitted only when it lies inside the allowed folders both as written and once
// its symlinks are resolved, so a link inside the data folder never leads out of it.
#include <optional>
#include <string>
#include <vector>

#include "paths.hpp"

namespace tamorlink {

struct ScopedPath {
  std::optional<std::string> refusal;  // "forbidden path: " + the path as given
  std::string real_path;               // symlinks of the existing prefix resolved; set when admitted
};

// patterns: path globs that may start with $APPDATA or $TEMP. path: absolute (a relative one is
// refused). Touches the disk: not for the main thread.
ScopedPath check_real_path_scope(const std::vector<std::string>& patterns, const AppFolders& folders,
                                 const std::string& path);

}  // namespace tamorlink
