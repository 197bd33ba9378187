/*
 * Makes a read-only copy of a stored document in a fresh, randomly named folder, for another
 * application to open. Preparation finds the stored file, sweeps old folders and then copies. The
 * copy object owns its folder and removes it on destruction unless told to keep it; a folder that
 * outlives its object waits for the sweep of a later preparation. Copying and removal below the
 * copies folder work relative to open directory descriptors, so a path swapped midway does not
 * redirect them.
 */
#include "private_copy.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <vector>

#include "platform_error.hpp"
#include "safe_display_name.hpp"
#include "stored_document.hpp"
#include "unique_fd.hpp"

namespace tamorlink::file_opening {
namespace {

constexpr std::size_t kBufferSize = 1 << 20;

std::string random_name() {
  std::random_device random;
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 6; ++i) {
    // Each value gives eight digits, lowest byte first: 0x1234abcd becomes "cdab3412". Six values
    // make a name of 48 digits.
    const unsigned value = random();
    for (int shift = 0; shift < 32; shift += 8) {
      out += hex[(value >> (shift + 4)) & 15];
      out += hex[(value >> shift) & 15];
    }
  }
  return out;
}

// Removes `name` below `parent` without following links: a folder with all it holds, anything
// else as an entry.
void remove_entry(int parent, const char* name) {
  const UniqueFd folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // The open fails for a plain file or a link, which is then unlinked as an entry.
  if (!folder) {
    ::unlinkat(parent, name, 0);
    return;
  }
  // closedir closes the descriptor it was given, so the listing runs on a duplicate and `folder`
  // stays open for the recursive calls.
  const int listing = ::dup(folder.get());
  DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (!dir && listing >= 0) ::close(listing);
  std::vector<std::string> names;
  if (dir) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string child = entry->d_name;
      if (child != "." && child != "..") names.push_back(child);
    }
    ::closedir(dir);
  }
  // The names were gathered first, so nothing is deleted under a running readdir. The folder
  // itself goes last, because only an empty one can be removed.
  for (const std::string& child : names) remove_entry(folder.get(), child.c_str());
  ::unlinkat(parent, name, AT_REMOVEDIR);
}

UniqueFd open_app_data(const std::string& app_data) {
  return UniqueFd(::open(app_data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

UniqueFd open_copies_root(const std::string& app_data, bool create, int& error) {
  const UniqueFd base = open_app_data(app_data);
  if (!base) {
    error = errno;
    return {};
  }
  // A folder left by an earlier run is welcome, while a link or file of that name makes the open
  // below fail.
  if (create && ::mkdirat(base.get(), kCopiesFolder, 0700) != 0 && errno != EEXIST) {
    error = errno;
    return {};
  }
  UniqueFd root(::openat(base.get(), kCopiesFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!root) error = errno;
  return root;
}

bool write_all(int out, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(out, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno, and callers report errno, so one is supplied here.
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The kernel's copy where it can; a fixed buffer where it cannot (another file system, an old kernel).
bool copy_bytes(int in, int out) {
  off_t offset = 0;
  for (;;) {
    // The call advances `offset` itself and leaves the source's own file position alone. A file of
    // 2.5 GiB needs at least three calls, then one that returns 0 at the end.
    const ssize_t n = ::copy_file_range(in, &offset, out, nullptr, std::size_t(1) << 30, 0);
    if (n > 0) continue;
    if (n == 0) return true;
    if (errno == EINTR) continue;
    // Falling back is allowed only while nothing has been copied; a later error fails the whole
    // copy.
    if (offset == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) break;
    return false;
  }
  std::vector<char> buffer(kBufferSize);
  for (;;) {
    const ssize_t n = ::pread(in, buffer.data(), buffer.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!write_all(out, buffer.data(), static_cast<std::size_t>(n))) return false;
    offset += n;
  }
}

bool holds_temporary_file(int root, const char* name) {
  const UniqueFd folder(::openat(root, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) return false;
  DIR* dir = ::fdopendir(::dup(folder.get()));
  if (!dir) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(dir))
    if (std::string(entry->d_name).rfind(kTemporaryPrefix, 0) == 0) found = true;
  ::closedir(dir);
  return found;
}

}  // namespace

PrivateCopy::PrivateCopy(std::string root, std::string folder, std::string name)
    : root_(std::move(root)), folder_(std::move(folder)), name_(std::move(name)) {}

// Runs for failed and abandoned copies too; a folder that is already gone is no error.
PrivateCopy::~PrivateCopy() {
  if (kept_) return;
  const UniqueFd root(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (root) remove_entry(root.get(), folder_.c_str());
}

CopyOutcome make_private_copy(const std::string& app_data, int source, const std::string& name) {
  CopyOutcome out;
  // The error is taken by value before the folder is removed, since the removal's own system calls
  // may overwrite errno.
  auto failed = [&out](int error) {
    out.copy.reset();  // takes the folder with it
    return CopyOutcome{nullptr, errno_error_text(error)};
  };
  int error = 0;
  const UniqueFd root = open_copies_root(app_data, true, error);
  if (!root) return failed(error);

  std::string folder;
  for (int attempt = 0; attempt < 8; ++attempt) {
    folder = random_name();
    if (::mkdirat(root.get(), folder.c_str(), 0700) == 0) break;
    // Only a name clash is worth another try. The eighth clash returns here, so the loop never
    // ends with a folder that this call did not create.
    if (errno != EEXIST || attempt == 7) return failed(errno);
  }
  const std::string copy_name = fit_name_bytes(name);
  // From here on the folder goes again on every failure.
  out.copy = std::make_unique<PrivateCopy>(app_data + "/" + kCopiesFolder, folder, copy_name);

  const UniqueFd dir(::openat(root.get(), folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir) return failed(errno);
  // The bytes arrive under a temporary name in the same folder, so the final name appears only
  // once the copy is complete and read-only. A leftover prefix tells the sweep that a copy was
  // interrupted.
  const std::string temporary = kTemporaryPrefix + random_name();
  UniqueFd file(::openat(dir.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file) return failed(errno);
  if (!copy_bytes(source, file.get())) return failed(errno);
  if (::fchmod(file.get(), 0400) != 0) return failed(errno);
  // Released first, so the destructor does not close it twice; closing by hand lets a late write
  // error still fail the copy.
  if (::close(file.release()) != 0) return failed(errno);
  if (::renameat(dir.get(), temporary.c_str(), dir.get(), copy_name.c_str()) != 0) return failed(errno);
  return out;
}

void sweep_private_copies(const std::string& app_data, std::chrono::seconds max_age) {
  int error = 0;
  const UniqueFd root = open_copies_root(app_data, false, error);
  if (!root) return;
  std::vector<std::string> names;
  {
    DIR* dir = ::fdopendir(::dup(root.get()));
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  const auto now = std::chrono::system_clock::now();
  for (const std::string& name : names) {
    struct stat st {};
    if (::fstatat(root.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    bool stale = !S_ISDIR(st.st_mode);
    if (!stale) {
      const auto changed = std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec);
      // The folder's time changes when an entry is added or renamed, so age counts from the
      // finished copy. With the default of 24 hours, one of 23 hours stays and one of 25 goes,
      // kept or not.
      stale = now - changed > max_age || holds_temporary_file(root.get(), name.c_str());
    }
    if (stale) remove_entry(root.get(), name.c_str());
  }
}

Preparation prepare_document_for_opening(const std::string& app_data, const std::string& checksum,
                                         const std::string& display_name) {
  StoredDocument stored = find_stored_document(app_data, checksum);
  if (!stored.fd) return {nullptr, stored.error};
  // Swept before the new folder exists, so this call's own unfinished copy cannot be taken for an
  // interrupted one.
  sweep_private_copies(app_data);
  CopyOutcome made = make_private_copy(app_data, stored.fd.get(), display_name);
  if (!made.copy) return {nullptr, kPrepareFailed + made.error};
  return {std::make_shared<CopiedDocument>(std::move(made.copy)), {}};
}

}  // namespace tamorlink::file_opening
