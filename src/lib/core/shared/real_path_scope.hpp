#pragma once
// The one check that a path stays inside its folders once its links are resolved, used by the
// file commands, the databases, the file-serving scheme and the opener: a path is admitted
// only when it lies inside the allowed folders both as written and where it really leads, so a
// link inside the data folder never leads out of it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "paths.hpp"
#include "unique_fd.hpp"

namespace tamorlink {

// Where an absolute path really leads: every link resolved, also one whose target does not
// exist yet (a create through it would land there). With follow_last false the last component
// stays as it is (the call works on the link itself). Below the first missing component the
// rest is taken as written. Throws std::runtime_error ("failed to resolve path: ...") on a
// link loop or an unreadable link. Touches the disk.
std::string resolve_links(const std::string& path, bool follow_last);

struct ResolvedPath {
  std::string shown;  // normalised, as the caller named it
  std::string real;   // where it leads
};

// `admits` judges a normalised absolute path. Admitted when it admits the path as written and
// the real path expressed through `folders` again (the folders may themselves lie behind links,
// e.g. a moved home folder). nullopt when refused (also for a relative path or one holding a NUL).
// Throws as resolve_links does.
std::optional<ResolvedPath> resolve_inside(const std::string& path, const std::vector<std::string>& folders,
                                           bool follow_last, const std::function<bool(const std::string&)>& admits);

// A file opened where a resolved path leads, never through a link swapped in after the check:
// its folder is opened first and checked again where the kernel says it is, then the file is
// opened inside that folder without following a link. `flags` as for open(2); O_NOFOLLOW and
// O_CLOEXEC are added. fd is closed with `error` (an errno value) or `outside` set on failure.
struct OpenedFile {
  UniqueFd fd;
  int error = 0;
  bool outside = false;  // the folder was no longer inside when opened
};
OpenedFile open_inside(const ResolvedPath& path, const std::vector<std::string>& folders,
                       const std::function<bool(const std::string&)>& admits, int flags, unsigned mode = 0);

struct ScopedPath {
  std::optional<std::string> refusal;  // "forbidden path: " + the path as given
  std::string real_path;               // symlinks resolved; set when admitted
};

// patterns: path globs that may start with $APPDATA or $TEMP. path: absolute (a relative one is
// refused). Touches the disk: not for the main thread.
ScopedPath check_real_path_scope(const std::vector<std::string>& patterns, const AppFolders& folders,
                                 const std::string& path);

}  // namespace tamorlink
