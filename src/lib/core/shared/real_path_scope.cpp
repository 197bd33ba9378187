/*
 * Walks a path link by link to its real location, judges both the written and the real form, and
 * opens files only after a second look. resolve_inside calls the caller's check on the normalised
 * path, then on the result of resolve_links mapped back by onto_folders. open_inside takes that
 * result and repeats the check on the folder it actually holds open, since the disk may change
 * between the two calls. check_real_path_scope is the variant for path patterns and opens nothing.
 */
#include "real_path_scope.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "acl.hpp"
#include "app_context.hpp"
#include "path_ops.hpp"
#include "scope.hpp"

namespace tamorlink {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows

[[noreturn]] void fail_resolve(const std::string& path, int err) {
  throw std::runtime_error("failed to resolve path: " + path + " with error: " + std::system_category().message(err));
}

// `shown` names the path in errors, never the link's place.
std::string read_link(const std::string& link, const std::string& shown) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
    if (n < 0) fail_resolve(shown, errno);
    // readlink cuts a long target without an error, so a completely filled buffer may hold only
    // part of it; it is doubled and read again.
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

// Stores the parts in reverse, because resolve_links takes the next one from the back: "a/b" is
// added as "b", "a". A link's target thus comes before what is left of the path. Empty parts, as
// in "a//b", are dropped.
void push_components(std::vector<std::string>& pending, const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  pending.insert(pending.end(), parts.rbegin(), parts.rend());
}

bool within(const std::string& path, const std::string& folder) {
  // The slash test keeps "/database" out of "/data".
  return path == folder || (path.starts_with(folder) && (folder == "/" || path[folder.size()] == '/'));
}

// A real path inside one of the folders' real locations, expressed through the folder's name.
std::string onto_folders(const std::string& real, const std::vector<std::string>& folders) {
  std::string mapped = real;
  std::size_t best = 0;
  for (const std::string& folder : folders) {
    if (!folder.starts_with('/')) continue;
    const std::string named = normalize_absolute_path(folder);
    const std::string actual = resolve_links(named, true);
    // The longest real location wins, so a nested folder takes precedence over the one around it.
    // With "/home/u" leading to "/mnt/u", "/mnt/u/a" becomes "/home/u/a"; a path in none of them
    // comes back unchanged.
    if (actual.size() > best && within(real, actual)) {
      mapped = named + real.substr(actual.size());
      best = actual.size();
    }
  }
  return mapped;
}

// Where the kernel says an open descriptor is; "" when it cannot say (or it was deleted).
std::string opened_path(int fd) {
  std::string target(4096, '\0');
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target.data(), target.size());
  // A full buffer may be a cut path, so it counts as unknown, which open_inside refuses.
  if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return {};
  target.resize(static_cast<std::size_t>(n));
  return target.starts_with('/') && !target.ends_with(" (deleted)") ? target : std::string();
}

Scope scope_of(const std::vector<std::string>& patterns, const AppFolders& folders) {
  Scope scope;
  for (const auto& pattern : patterns) scope.allow.push_back({{"path", resolve_placeholders(pattern, folders)}});
  return scope;
}

}  // namespace

std::string resolve_links(const std::string& path, bool follow_last) {
  std::vector<std::string> pending;  // components still to walk, next one last
  push_components(pending, path);
  std::string real;  // "" is the root
  int links = 0;
  bool missing = false;
  while (!pending.empty()) {
    std::string part = std::move(pending.back());
    pending.pop_back();
    if (part == ".") continue;
    if (part == "..") {
      // Links before this point are already resolved, so this drops the last real folder: "/a/b"
      // becomes "/a". At the root rfind finds nothing and the empty string stays empty.
      real.erase(std::min(real.rfind('/'), real.size()));
      continue;
    }
    std::string next = real + "/" + part;
    const bool keep_as_is = pending.empty() && !follow_last;
    if (!missing && !keep_as_is) {
      struct stat st {};
      if (::lstat(next.c_str(), &st) != 0) {
        missing = true;
      } else if (S_ISLNK(st.st_mode)) {
        if (++links > kMaxLinks) fail_resolve(path, ELOOP);
        const std::string target = read_link(next, path);
        // A relative target goes on from the folder holding the link, which is what real still
        // names here.
        if (target.starts_with('/')) real.clear();
        push_components(pending, target);
        continue;
      }
    }
    real = std::move(next);
  }
  return real.empty() ? "/" : real;
}

std::optional<ResolvedPath> resolve_inside(const std::string& path, const std::vector<std::string>& folders,
                                           bool follow_last, const std::function<bool(const std::string&)>& admits) {
  // A NUL would cut the path short at the system call, after the check.
  if (!path.starts_with('/') || path.find('\0') != std::string::npos) return std::nullopt;
  ResolvedPath out{normalize_absolute_path(path), {}};
  // Judged before the walk, so a path refused as written causes no disk access here.
  if (!admits(out.shown)) return std::nullopt;
  out.real = resolve_links(out.shown, follow_last);
  if (!admits(onto_folders(out.real, folders))) return std::nullopt;
  return out;
}

OpenedFile open_inside(const ResolvedPath& path, const std::vector<std::string>& folders,
                       const std::function<bool(const std::string&)>& admits, int flags, unsigned mode) {
  OpenedFile out;
  const std::size_t slash = path.real.rfind('/');
  const std::string leaf = slash == std::string::npos ? std::string() : path.real.substr(slash + 1);
  if (leaf.empty()) {
    out.error = EISDIR;
    return out;
  }
  const std::string parent = slash == 0 ? "/" : path.real.substr(0, slash);
  const UniqueFd folder(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder) {
    out.error = errno;
    return out;
  }
  const std::string where = opened_path(folder.get());
  // For the root, where is emptied so that the joined path does not start with two slashes.
  if (where.empty() || !admits(onto_folders((where == "/" ? "" : where) + "/" + leaf, folders))) {
    out.outside = true;
    return out;
  }
  for (;;) {
    // Opening relative to the held descriptor keeps the checked folder even if its path is
    // replaced meanwhile. A link now at the leaf makes the call fail instead of being followed.
    out.fd.reset(::openat(folder.get(), leaf.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode)));
    if (out.fd || errno != EINTR) break;
  }
  if (!out.fd) out.error = errno;
  return out;
}

ScopedPath check_real_path_scope(const std::vector<std::string>& patterns, const AppFolders& folders,
                                 const std::string& path) {
  const std::string refusal = "forbidden path: " + path;
  const Scope scope = scope_of(patterns, folders);
  try {
    const auto resolved = resolve_inside(path, {folders.app_data, folders.temp}, true, [&](const std::string& p) {
      return !check_fs_scope(&scope, nullptr, p, false);
    });
    // Callers get the resolved path, not the one they passed in. A link loop or unreadable link
    // throws and ends in the same refusal as a path out of scope.
    if (resolved) return {std::nullopt, resolved->real};
  } catch (const std::runtime_error&) {
  }
  return {refusal, {}};
}

}  // namespace tamorlink
