// The file-system command set. Every path is made absolute, normalised and checked against the
// call's scopes, as written and where its links lead (real_path_scope.hpp). All disk work runs on the task pool.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include "args.hpp"
#include "bytes_arg.hpp"
#include "command_sets.hpp"
#include "fs_paths.hpp"
#include "resources.hpp"
#include "scheme_types.hpp"
#include "scope.hpp"

namespace tamorlink {

namespace {

// Permission bits only: a page never makes a set-user-id, set-group-id or sticky entry.
mode_t mode_arg(const OptionsArg& options, mode_t fallback) {
  // The mask turns a requested 04755 into 0755; the process umask may then clear more bits when
  // the entry is created.
  return static_cast<mode_t>(options.number("mode").value_or(fallback) & 0777);
}

// ---- running ------------------------------------------------------------------------------------

using Job = std::function<ordered_json()>;

// Runs the job on the pool and answers with its value or its exception's text, so nothing thrown
// by the job escapes into the pool. Handlers parse their arguments before calling this, while the
// context is still valid, and the job must hold copies of all it needs because the handler may
// have returned by then.
void on_pool(CommandContext& ctx, Responder r, Job job) {
  ctx.pool.spawn([r = std::move(r), job = std::move(job)] {
    try {
      r.ok(job());
    } catch (const std::exception& e) {
      r.fail(e.what());
    } catch (...) {
      r.fail("file operation failed");
    }
  });
}

// ---- files --------------------------------------------------------------------------------------

// An open file the page holds by resource id.
class OpenFile : public Resource {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  // Closes at once unless a write is running; then the last holder closes it.
  void close() override {
    // Set before the lock is tried, so a write still waiting for the mutex refuses to start even
    // when the descriptor can't be closed yet.
    closing_ = true;
    // Trying instead of waiting keeps the caller from being held up behind a long write.
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (lock.owns_lock() && fd_ >= 0) {
      ::close(fd_);
      // Marks the descriptor as gone, so the destructor doesn't close the same number again after
      // the system has given it to another file.
      fd_ = -1;
    }
  }
  // One write at a time, so the bytes of one call stay together.
  std::size_t write_all(const std::string& data, ResourceId rid) {
    std::lock_guard lock(mutex_);
    // Checked under the lock, because close() may have run while this call waited for its turn.
    // The page gets the same text as for an unknown id.
    if (fd_ < 0 || closing_) throw std::runtime_error(ResourceTable::invalid_text(rid));
    std::size_t done = 0;
    while (done < data.size()) {
      // A write may take fewer bytes than offered, so the loop goes on from `done`, and an
      // interrupted call is simply repeated. If a later round fails, the bytes already written
      // stay in the file.
      const ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw std::runtime_error("failed to write to file with error: " + os_error(errno));
      }
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

 private:
  std::mutex mutex_;
  int fd_;
  std::atomic<bool> closing_{false};
};

// The caller owns the returned descriptor: OpenFile closes it for `open`, write_whole for
// `write_text_file`.
int open_file(const PathGuard& guard, const PathGuard::Checked& path, int flags, mode_t mode) {
  return guard.open(path, flags, mode, "failed to open file at path: ").release();
}

// The whole file, from one opened descriptor to the other.
void copy_bytes(int from, int to) {
  // One buffer of 1 MiB (1 << 20 bytes) serves all rounds, so memory use doesn't grow with the
  // file.
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n == 0) return;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::system_category());
    }
    // All n bytes must be out before the next read overwrites the buffer; after a short write of
    // 300 out of 1000 bytes, the next one offers the remaining 700.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(to, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) throw std::system_error(errno, std::system_category());
      done += w;
    }
  }
}

// Source and target are each opened once, checked where they really are, and copied between
// the two descriptors: a link swapped in after the check is never followed.
void copy_file(const PathGuard& guard, const PathGuard::Checked& source, const PathGuard::Checked& target) {
  const std::string what = "failed to copy file from path: " + source.shown + " to path: ";
  // The lines after each call to this rely on it not returning, for instance when `in` holds no
  // descriptor.
  const auto refuse = [&](int err) { fail_at_path(what, target.shown, err); };
  try {
    // Not blocking on a FIFO someone left there; only a regular file is copied.
    const UniqueFd in = guard.open_or_errno(source, O_RDONLY | O_NONBLOCK, 0);
    if (!in) refuse(errno);
    struct stat from {};
    if (::fstat(in.get(), &from) != 0) refuse(errno);
    if (!S_ISREG(from.st_mode)) refuse(EINVAL);
    ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);
    // O_TRUNC is left out on purpose, since the target may turn out to be the source itself; it is
    // emptied only after the checks below. A newly created target takes the source's permission
    // bits, without set-user-id, set-group-id or sticky.
    const UniqueFd out = guard.open_or_errno(target, O_WRONLY | O_CREAT | O_NONBLOCK, from.st_mode & 0777);
    if (!out) refuse(errno);
    struct stat to {};
    if (::fstat(out.get(), &to) != 0) refuse(errno);
    // Device and inode together identify a file, so this also catches a hard link or another
    // spelling of the same path.
    if (to.st_dev == from.st_dev && to.st_ino == from.st_ino) refuse(EEXIST);  // truncating would lose it
    if (!S_ISREG(to.st_mode)) refuse(EINVAL);
    ::fcntl(out.get(), F_SETFL, ::fcntl(out.get(), F_GETFL) & ~O_NONBLOCK);
    // Drops the old content, so a shorter source doesn't leave the tail of a longer target behind.
    if (::ftruncate(out.get(), 0) != 0) refuse(errno);
    copy_bytes(in.get(), out.get());
  } catch (const std::system_error& e) {
    // copy_bytes knows only descriptors, so its error number is reported again here with both
    // paths.
    refuse(e.code().value());
  }
}

// Takes over `fd` and closes it on success and on failure alike; callers must not use it
// afterwards.
void write_whole(int fd, const std::string& data, const std::string& shown) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, because close may overwrite errno.
      const int err = errno;
      ::close(fd);
      fail_at_path("failed to write to file at path: ", shown, err);
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only at close, so its result counts. After EINTR Linux
  // has already released the descriptor, so that case is neither an error nor a reason to close
  // again.
  if (::close(fd) != 0 && errno != EINTR) fail_at_path("failed to write to file at path: ", shown, errno);
}

// A file renamed into place must be whole on disk first: after a power cut the new name must
// never show a short file. Folders and links have no data of their own to flush.
void flush_to_disk(const PathGuard::Checked& path) {
  // O_NOFOLLOW makes opening a link fail, so its target isn't flushed in its place, and O_NONBLOCK
  // keeps a FIFO from blocking the job.
  const int fd = ::open(path.real.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;  // a link, or gone: rename reports what matters
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const int rc = regular ? ::fsync(fd) : 0;
  // Kept before close can change it; it is used only when fsync itself failed.
  const int err = errno;
  ::close(fd);
  if (rc != 0) fail_at_path("failed to flush file to disk at path: ", path.shown, err);
}

// Without `recursive`, an existing directory is an error and the parent must exist. With it,
// missing parents are made with the same mode and an existing directory counts as success.
void make_directory(const PathGuard::Checked& path, bool recursive, mode_t mode) {
  const std::string& real = path.real;
  if (!recursive) {
    if (::mkdir(real.c_str(), mode) != 0) fail_at_path("failed to create directory at path: ", path.shown, errno);
    return;
  }
  // Starting the search at 1 skips the root slash. "/a/b/c" gives "/a", "/a/b" and finally, when
  // no slash is left, the whole path, after which the loop ends.
  for (std::size_t end = real.find('/', 1);; end = real.find('/', end + 1)) {
    const std::string prefix = real.substr(0, end);
    struct stat st {};
    if (::stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      // EEXIST is let through because someone else may have made the directory since the stat. It
      // also lets a plain file of that name pass, which is why the final path is checked again
      // after the loop.
      if (::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST)
        fail_at_path("failed to create directory at path: ", path.shown, errno);
    }
    if (end == std::string::npos) break;
  }
  struct stat st {};
  if (::stat(real.c_str(), &st) != 0) fail_at_path("failed to create directory at path: ", path.shown, errno);
  if (!S_ISDIR(st.st_mode)) fail_at_path("failed to create directory at path: ", path.shown, EEXIST);
}

void remove_entry(const PathGuard::Checked& path, bool recursive) {
  struct stat st {};
  // lstat looks at the entry itself, so a link to a directory goes to unlink below and its target
  // stays untouched, even with `recursive`.
  if (::lstat(path.real.c_str(), &st) != 0) fail_at_path("failed to remove path: ", path.shown, errno);
  if (S_ISDIR(st.st_mode) && recursive) {
    // Links inside the tree are removed themselves, never followed.
    std::error_code ec;
    std::filesystem::remove_all(path.real, ec);
    if (ec) throw std::runtime_error("failed to remove path: " + path.shown + " with error: " + ec.message());
    return;
  }
  // Without `recursive` a directory must be empty, since rmdir refuses any other.
  const int rc = S_ISDIR(st.st_mode) ? ::rmdir(path.real.c_str()) : ::unlink(path.real.c_str());
  if (rc != 0) fail_at_path("failed to remove path: ", path.shown, errno);
}

// Milliseconds since the epoch, or null when the file system didn't supply that time. 5 s and
// 250000000 ns give 5250; widening to 64 bits first keeps the multiplication in range.
ordered_json millis(const statx_timestamp& t, bool known) {
  if (!known) return nullptr;
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + static_cast<std::int64_t>(t.tv_nsec / 1000000);
}

ordered_json file_info(const PathGuard::Checked& path, bool follow) {
  // statx is used because plain stat has no birth time; its result mask tells which of the
  // requested times were really filled in.
  struct statx sx {};
  const int flags = follow ? 0 : AT_SYMLINK_NOFOLLOW;
  if (::statx(AT_FDCWD, path.real.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    fail_at_path("failed to get information about path: ", path.shown, errno);
  const mode_t mode = sx.stx_mode;
  return ordered_json{
      {"isFile", S_ISREG(mode)},
      {"isDirectory", S_ISDIR(mode)},
      {"isSymlink", S_ISLNK(mode)},
      {"size", sx.stx_size},
      {"mtime", millis(sx.stx_mtime, sx.stx_mask & STATX_MTIME)},
      {"atime", millis(sx.stx_atime, sx.stx_mask & STATX_ATIME)},
      {"birthtime", millis(sx.stx_btime, sx.stx_mask & STATX_BTIME)},
      {"readonly", (mode & 0222) == 0},
      {"fileAttributes", nullptr},
      {"dev", static_cast<std::uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor))},
      {"ino", sx.stx_ino},
      {"mode", sx.stx_mode},
      {"nlink", sx.stx_nlink},
      {"uid", sx.stx_uid},
      {"gid", sx.stx_gid},
      {"rdev", static_cast<std::uint64_t>(makedev(sx.stx_rdev_major, sx.stx_rdev_minor))},
      {"blksize", sx.stx_blksize},
      {"blocks", sx.stx_blocks},
  };
}

ordered_json list_directory(const PathGuard::Checked& path) {
  DIR* dir = ::opendir(path.real.c_str());
  if (!dir) fail_at_path("failed to read directory at path: ", path.shown, errno);
  struct Entry {
    std::string name;
    mode_t type;
  };
  std::vector<Entry> entries;
  // readdir returns null both at the end and on failure, and only errno tells them apart, so it
  // must be zero before each call.
  errno = 0;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // An entry that vanished meanwhile is left out.
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) entries.push_back({name, st.st_mode});
    // The fstatat above may have set errno for a vanished entry, which would otherwise look like a
    // failed listing.
    errno = 0;
  }
  // Read before closedir, which could change it.
  const int err = errno;
  ::closedir(dir);
  if (err != 0) fail_at_path("failed to read directory at path: ", path.shown, err);
  // The system gives entries in no fixed order. This sorts by bytes, so "B" comes before "a".
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  ordered_json out = ordered_json::array();
  for (const auto& e : entries)
    out.push_back({{"name", e.name},
                   {"isDirectory", S_ISDIR(e.type)},
                   {"isFile", S_ISREG(e.type)},
                   {"isSymlink", S_ISLNK(e.type)}});
  return out;
}

// ---- commands -----------------------------------------------------------------------------------

// {path, options: {baseDir?}} with the path checked on the pool, following its last link or not.
void add_path_command(CommandRouter& router, const std::string& name, bool follow,
                      std::function<ordered_json(const PathGuard::Checked&)> body) {
  // The handler stores `follow` and `body` by value, since it outlives the registration call.
  // Arguments are parsed here, while the path check and the body share one job, so a refused path
  // never reaches the body.
  router.add("fs", name, [follow, body](const InvokeCall& call, CommandContext& ctx, Responder r) {
    const Args args(call.args, call.command);
    const OptionsArg options(args);
    const PathArg path = path_arg(ctx, args, "path", options.number("baseDir"));
    const PathGuard guard = guard_of(ctx);
    on_pool(ctx, std::move(r), [=] { return body(guard.check(path, follow)); });
  });
}

}  // namespace

void register_fs_commands(CommandRouter& router) {
  router.add("fs", "mkdir", [](const InvokeCall& call, CommandContext& ctx, Responder r) {
    const Args args(call.args, call.command);
    const OptionsArg options(args);
    const PathArg path = path_arg(ctx, args, "path", options.number("baseDir"));
    const bool recursive = options.flag("recursive").value_or(false);
    // 0777 is only the default; the umask still narrows it, for example to 0755 under 022.
    const mode_t mode = mode_arg(options, 0777);
    const PathGuard guard = guard_of(ctx);
    on_pool(ctx, std::move(r), [=] {
      make_directory(guard.check(path, kFollow), recursive, mode);
      return nullptr;
    });
  });

  router.add("fs", "open", [](const InvokeCall& call, CommandContext& ctx, Responder r) {
    const Args args(call.args, call.command);
    const OptionsArg options(args);
    const PathArg path = path_arg(ctx, args, "path", options.number("baseDir"));
    const bool write = options.flag("write").value_or(false);
    const bool append = options.flag("append").value_or(false);
    // Reading is the default only when neither write nor append is asked for. A call with just
    // `write` opens write-only and needs an explicit `read` to get O_RDWR.
    const bool read = options.flag("read").value_or(!write && !append);
    const bool truncate = options.flag("truncate").value_or(false);
    const bool create = options.flag("create").value_or(false);
    const bool create_new = options.flag("createNew").value_or(false);
    const mode_t mode = mode_arg(options, 0666);
    // Refused before any disk work, because these options make no sense on a descriptor that can't
    // be written.
    if ((truncate || create || create_new) && !write && !append)
      throw std::runtime_error("invalid open options: create, createNew and truncate need write or append");
    int flags = (write || append) ? (read ? O_RDWR : O_WRONLY) : O_RDONLY;
    if (append) flags |= O_APPEND;
    if (truncate) flags |= O_TRUNC;
    // `createNew` wins over `create`: with O_EXCL the open fails if the name already exists, so an
    // existing file is never taken over.
    if (create_new)
      flags |= O_CREAT | O_EXCL;
    else if (create)
      flags |= O_CREAT;
    const PathGuard guard = guard_of(ctx);
    on_pool(ctx, std::move(r), [=] {
      const int fd = open_file(guard, guard.check(path, kFollow), flags, mode);
      // The table now owns the descriptor through OpenFile, and the page receives only the
      // resource id.
      return ResourceTable::global().add(std::make_shared<OpenFile>(fd));
    });
  });

  router.add("fs", "write", [](const InvokeCall& call, CommandContext& ctx, Responder r) {
    const Args args(call.args, call.command);
    const std::uint64_t rid = args.required_u64("rid");
    std::string data = bytes_arg(call, args, "data");
    std::shared_ptr<OpenFile> file;
    // An id beyond the range of ResourceId is not cast, since cutting it could hit another
    // resource. It leaves `file` null and gets the same answer as an unknown id.
    if (rid <= std::numeric_limits<ResourceId>::max())
      file = ResourceTable::global().get_as<OpenFile>(static_cast<ResourceId>(rid));
    if (!file) throw std::runtime_error(ResourceTable::invalid_text(rid));
    // Holding the shared pointer keeps the object alive until the write ends, even if the page
    // closes the resource meanwhile.
    on_pool(ctx, std::move(r), [file, rid, data = std::move(data)] {
      return file->write_all(data, static_cast<ResourceId>(rid));
    });
  });

  router.add("fs", "rename", [](const InvokeCall& call, CommandContext& ctx, Responder r) {
    const Args args(call.args, call.command);
    const OptionsArg options(args);
    const PathArg from = path_arg(ctx, args, "oldPath", options.number("oldPathBaseDir"));
    const PathArg to = path_arg(ctx, args, "newPath", options.number("newPathBaseDir"));
    const PathGuard guard = guard_of(ctx);
    on_pool(ctx, std::move(r), [=] {
      // Both names are entries of their folders: a link is renamed or replaced, not followed.
      const auto old_path = guard.check(from, kNoFollow);
      const auto new_path = guard.check(to, kNoFollow);
      // The order matters: the content is flushed under the old name, then the entry is renamed,
      // and only then is the folder flushed, so the new name is not recorded ahead of its data.
      flush_to_disk(old_path);
      if (::rename(old_path.real.c_str(), new_path.real.c_str()) != 0)
        fail_at_path("failed to rename old path: " + old_path.shown + " to new path: ", new_path.shown, errno);
      flush_folder_of(new_path.real);
      return nullptr;
    });
  });

  router.add("fs", "remove", [](const InvokeCall& call, CommandContext& ctx, Responder r) {
    const Args args(call.args, call.command);
    const OptionsArg options(args);
    const PathArg path = path_arg(ctx, args, "path", options.number("baseDir"));
    const bool recursive = options.flag("recursive").value_or(false);
    const PathGuard guard = guard_of(ctx);
    on_pool(ctx, std::move(r), [=] {
      // Checked without following the last link, to match remove_entry, which deletes the link and
      // not what it points to.
      remove_entry(guard.check(path, kNoFollow), recursive);
      return nullptr;
    });
  });

  // The same flag steers both the path check and the statx call, so the entry that is checked is
  // the one described; `lstat` below does likewise for the link itself.
  add_path_command(router, "stat", kFollow, [](const auto& path) { return file_info(path, kFollow); });
  add_path_command(router, "lstat", kNoFollow, [](const auto& path) { return file_info(path, kNoFollow); });
  add_path_command(router, "read_dir", kFollow, list_directory);
  add_path_command(router, "exists", kFollow, [](const PathGuard::Checked& path) -> ordered_json {
    struct stat st {};
    if (::stat(path.real.c_str(), &st) == 0) return true;
    // A dangling link, or a path that runs through a plain file, counts as not existing. Other
    // errors, such as a denied folder, are reported, because they don't prove absence.
    if (errno == ENOENT || errno == ENOTDIR) return false;
    fail_at_path("failed to check if path exists: ", path.shown, errno);
  });

  router.add("fs", "copy_file", [](const InvokeCall& call, CommandContext& ctx, Responder r) {
    const Args args(call.args, call.command);
    const OptionsArg options(args);
    const PathArg from = path_arg(ctx, args, "fromPath", options.number("fromPathBaseDir"));
    const PathArg to = path_arg(ctx, args, "toPath", options.number("toPathBaseDir"));
    const PathGuard guard = guard_of(ctx);
    on_pool(ctx, std::move(r), [=] {
      // Both paths are checked before copy_file opens anything, so a refused target doesn't leave
      // a half-done copy.
      copy_file(guard, guard.check(from, kFollow), guard.check(to, kFollow));
      return nullptr;
    });
  });

  router.add("fs", "write_text_file", [](const InvokeCall& call, CommandContext& ctx, Responder r) {
    // The bridge sends the text as the raw body with `path` and `options` as headers; a call
    // without a body carries them as ordinary arguments (its `data` possibly as the body).
    const bool raw = call.body && call.body_key.empty() && (call.headers.contains("path") || !call.args.contains("path"));
    // For the raw form this gathers the headers into the shape of ordinary arguments, so one
    // parser below serves both forms.
    ArgValue fields = ArgValue::object();
    std::string data;
    if (raw) {
      // The header carries the path percent-encoded: "a%20b" becomes "a b". If the header is
      // missing, the field stays unset and the path parsing below deals with it.
      if (const auto it = call.headers.find("path"); it != call.headers.end()) fields["path"] = percent_decode(it->second);
      if (const auto it = call.headers.find("options"); it != call.headers.end()) {
        // With exceptions turned off, bad JSON gives a discarded value, so the error can name
        // `options` and show the text.
        fields["options"] = ArgValue::parse(it->second, nullptr, false);
        if (fields["options"].is_discarded())
          Args(fields, call.command).fail("options", "invalid JSON text: " + it->second);
      }
      data = *call.body;
    } else {
      fields = call.args;
    }
    const Args args(fields, call.command);
    if (!raw) {
      // The body stands for `data` only if its key says so; otherwise `data` must be among the
      // arguments, either as text or as JSON that bytes_from_json converts.
      if (call.body && call.body_key == "data") {
        data = *call.body;
      } else {
        const ArgValue& text = args.required("data");
        data = text.is_string() ? text.get<std::string>() : bytes_from_json(args, "data", text);
      }
    }
    const OptionsArg options(args);
    const PathArg path = path_arg(ctx, args, "path", options.number("baseDir"));
    // Old content is replaced unless `append` is set; the two flags are never combined.
    int flags = O_WRONLY | (options.flag("append").value_or(false) ? O_APPEND : O_TRUNC);
    // Here a missing file is created by default, unlike in `open`, where `create` defaults to
    // false. `createNew` is looked at first and fails on an existing file.
    if (options.flag("createNew").value_or(false))
      flags |= O_CREAT | O_EXCL;
    else if (options.flag("create").value_or(true))
      flags |= O_CREAT;
    const mode_t mode = mode_arg(options, 0666);
    const PathGuard guard = guard_of(ctx);
    on_pool(ctx, std::move(r), [=, data = std::move(data)] {
      const auto target = guard.check(path, kFollow);
      // The descriptor goes straight into write_whole, which closes it. `target` is kept in a
      // variable because its shown path is needed for the error text as well.
      write_whole(open_file(guard, target, flags, mode), data, target.shown);
      return nullptr;
    });
  });
}

}  // namespace tamorlink
