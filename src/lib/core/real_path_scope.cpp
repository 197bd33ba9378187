#include "real_path_scope.hpp"

#include <filesystem>
#include <system_error>

#include "acl.hpp"
#include "app_context.hpp"
#include "scope.hpp"

namespace tamorlink {

namespace {

Scope scope_of(const std::vector<std::string>& patterns, const AppFolders& folders) {
  Scope scope;
  for (const auto& pattern : patterns) scope.allow.push_back({{"path", resolve_placeholders(pattern, folders)}});
  return scope;
}

std::optional<std::string> real_path_of(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path real = fs::weakly_canonical(path, error);
  if (error) return std::nullopt;
  // weakly_canonical stops at a dangling link and keeps it as written; whatever opens the path
  // later would follow it, so such a link has no real path.
  for (fs::path p = real; !p.empty(); p = p.parent_path()) {
    const auto status = fs::symlink_status(p, error);
    if (fs::exists(status)) {
      if (fs::is_symlink(status)) return std::nullopt;
      break;
    }
    if (p == p.parent_path()) break;
  }
  return real.string();
}

}  // namespace

ScopedPath check_real_path_scope(const std::vector<std::string>& patterns, const AppFolders& folders,
                                 const std::string& path) {
  const std::string refusal = "forbidden path: " + path;
  const Scope written = scope_of(patterns, folders);
  if (check_fs_scope(&written, nullptr, path, false)) return {refusal, {}};

  // The folders themselves may sit behind a link (a moved home folder): compare real with real.
  AppFolders real_folders = folders;
  for (std::string* folder : {&real_folders.app_data, &real_folders.temp}) {
    if (folder->empty()) continue;
    const auto real = real_path_of(*folder);
    if (!real) return {refusal, {}};
    *folder = *real;
  }
  const Scope resolved = scope_of(patterns, real_folders);
  const auto real = real_path_of(normalize_absolute_path(path));
  if (!real || check_fs_scope(&resolved, nullptr, *real, false)) return {refusal, {}};
  return {std::nullopt, *real};
}

}  // namespace tamorlink
