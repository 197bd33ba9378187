#pragma once
// Path arguments of the commands that name files, and the checks each such path passes: made
// absolute against its base folder, normalised, and admitted by the call's scopes as written and
// where its links lead (real_path_scope.hpp). The file commands and the HTTP set's body-to-file
// transfer share them, so a path reaches the same folders whichever command names it.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "args.hpp"
#include "real_path_scope.hpp"
#include "router.hpp"

namespace tamorlink {

std::string os_error(int err);

// Throws "<what><path> with error: <the system's text for err>".
[[noreturn]] void fail_at_path(const std::string& what, const std::string& path, int err);

// After a rename: the new entry reaches the disk with its folder's entries (`real` names the file).
void flush_folder_of(const std::string& real);

// The nested `options` object; a bad field is reported under the key `options`.
class OptionsArg {
 public:
  explicit OptionsArg(const Args& args, const std::string& key = "options");
  std::optional<bool> flag(const std::string& name) const;
  std::optional<std::uint64_t> number(const std::string& name) const;

 private:
  template <class F>
  std::invoke_result_t<F, const Args&> field(const std::string& name, F get) const;

  const Args& args_;
  std::string key_;
  const ArgValue* value_ = nullptr;
};

// A path argument as given, with the folder its base code names.
struct PathArg {
  std::string given;
  std::optional<std::string> base;

  // Absolute and normalised; a relative path without a base stays as given (the scope
  // check refuses it).
  std::string absolute() const;
};

// The path under `key`; base_code 14 names the application data folder, any other is refused.
PathArg path_arg(const CommandContext& ctx, const Args& args, const std::string& key,
                 std::optional<std::uint64_t> base_code);

// The checks of one call, copied off the call's context so a pool job can hold them.
struct PathGuard {
  const AppFolders* folders;
  Admission admission;
  bool literal_dot;

  struct Checked {
    std::string shown;  // the normalised path as the page named it: the one error texts name
    std::string real;   // the path the call works on
  };

  // Throws "forbidden path: <path>" unless admitted. Touches the disk: not for the main thread.
  Checked check(const PathArg& arg, bool follow_last) const;

  // Opens the checked file itself, whatever was swapped in since (real_path_scope.hpp); the
  // error text starts with `what`.
  UniqueFd open(const Checked& path, int flags, mode_t mode, const std::string& what) const;
  // As open; an invalid descriptor with errno set when the file cannot be opened.
  UniqueFd open_or_errno(const Checked& path, int flags, mode_t mode) const;

 private:
  std::vector<std::string> roots() const;
  std::function<bool(const std::string&)> admits() const;
};

// The guard of a call: its admitted scopes and the set's leading-dot setting.
PathGuard guard_of(const CommandContext& ctx);

constexpr bool kFollow = true;
constexpr bool kNoFollow = false;

}  // namespace tamorlink
