/*
 * Turns a path argument into an absolute path, admits it against the scopes of the call and opens
 * it, and reads the fields of a command's nested options. A path goes through path_arg, then
 * PathGuard::check, and the Checked pair that comes out is what open and open_or_errno take. Check
 * and open ask the same roots and the same admission predicate, so both apply one policy. Refusals
 * surface as exceptions.
 */
#include "fs_paths.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "scope.hpp"

namespace tamorlink {

namespace {
constexpr std::uint64_t kAppDataCode = 14;
}  // namespace

std::string os_error(int err) { return std::system_category().message(err); }

void fail_at_path(const std::string& what, const std::string& path, int err) {
  throw std::runtime_error(what + path + " with error: " + os_error(err));
}

void flush_folder_of(const std::string& real) {
  // "/a/b.txt" has its last slash at 2 and gives "/a"; "/x" has it at 0, which is raised to 1 so
  // that the folder is "/" and not an empty string.
  const std::string folder = real.substr(0, std::max<std::size_t>(real.rfind('/'), 1));
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // the rename is done: a failure here cannot undo it
  ::close(fd);
}

OptionsArg::OptionsArg(const Args& args, const std::string& key) : args_(args), key_(key) {
  value_ = args.optional(key);
  if (value_ && !value_->is_object()) args.fail(key, "invalid type: expected a map of options");
}

std::optional<bool> OptionsArg::flag(const std::string& name) const {
  return field(name, [&](const Args& inner) { return inner.optional_bool(name); });
}

std::optional<std::uint64_t> OptionsArg::number(const std::string& name) const {
  return field(name, [&](const Args& inner) { return inner.optional_u64(name); });
}

template <class F>
std::invoke_result_t<F, const Args&> OptionsArg::field(const std::string& name, F get) const {
  // Without an options map the lookup runs on an empty object, so each field reads as absent by
  // the same route as a field left out.
  static const ArgValue kEmpty = ArgValue::object();
  const Args inner(value_ ? *value_ : kEmpty, args_.command());
  try {
    return get(inner);
  } catch (const ArgError& e) {
    // The inner error already carries this prefix; it is cut so that the outer failure does not
    // nest it. For field `n`, "invalid args `n` for command `c`: bad" becomes "n: bad" under key_.
    const std::string prefix = "invalid args `" + name + "` for command `" + args_.command() + "`: ";
    std::string reason = e.what();
    if (reason.starts_with(prefix)) reason.erase(0, prefix.size());
    args_.fail(key_, name + ": " + reason);
  }
}

std::string PathArg::absolute() const {
  if (given.starts_with('/')) return normalize_absolute_path(given);
  if (base) return normalize_absolute_path(given, *base);
  return given;
}

PathArg path_arg(const CommandContext& ctx, const Args& args, const std::string& key,
                 std::optional<std::uint64_t> base_code) {
  PathArg p{args.required_string(key), std::nullopt};
  if (base_code) {
    if (*base_code != kAppDataCode) throw std::runtime_error("unsupported base directory");
    p.base = ctx.app.folders.app_data;
  }
  return p;
}

PathGuard::Checked PathGuard::check(const PathArg& arg, bool follow_last) const {
  const std::string shown = arg.absolute();
  const auto resolved = resolve_inside(shown, roots(), follow_last, admits());
  if (!resolved) throw std::runtime_error("forbidden path: " + shown);
  return {resolved->shown, resolved->real};
}

UniqueFd PathGuard::open(const Checked& path, int flags, mode_t mode, const std::string& what) const {
  UniqueFd fd = open_or_errno(path, flags, mode);
  if (!fd) fail_at_path(what, path.shown, errno);
  return fd;
}

UniqueFd PathGuard::open_or_errno(const Checked& path, int flags, mode_t mode) const {
  OpenedFile opened = open_inside({path.shown, path.real}, roots(), admits(), flags, mode);
  if (opened.outside) throw std::runtime_error("forbidden path: " + path.shown);
  // Set after open_inside has returned, because open() reads errno right after this call to build
  // its message.
  errno = opened.error;
  return std::move(opened.fd);
}

std::vector<std::string> PathGuard::roots() const { return {folders->app_data, folders->temp}; }

std::function<bool(const std::string&)> PathGuard::admits() const {
  // The predicate captures this guard by pointer, so it must not outlive it. check_fs_scope yields
  // a true value for a refusal, hence the negation.
  return [this](const std::string& p) { return !check_fs_scope(admission, p, literal_dot); };
}

PathGuard guard_of(const CommandContext& ctx) {
  // Stays false when the "fs" section or the key is missing, or when the value is not a boolean.
  bool literal_dot = false;
  const json& config = ctx.app.plugin_config;
  if (config.is_object() && config.contains("fs") && config["fs"].is_object()) {
    const auto it = config["fs"].find("requireLiteralLeadingDot");
    if (it != config["fs"].end() && it->is_boolean()) literal_dot = it->get<bool>();
  }
  // The folders are kept by address, so the application's folder record has to outlive the guard.
  return {&ctx.app.folders, ctx.admission, literal_dot};
}

}  // namespace tamorlink
