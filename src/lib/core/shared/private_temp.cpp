/*
 * Leaves an empty folder of mode 0700 owned by the effective user, or throws. Whatever it held is
 * deleted on each call, so it has to run before anything is stored there.
 */
#include "private_temp.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace tamorlink {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& folder, int err) {
  throw std::runtime_error(what + folder + ": " + std::system_category().message(err));
}

}  // namespace

void prepare_private_temp(const std::string& folder) {
  const fs::path path(folder);
  std::error_code ec;
  // New parents get no group or other access. The mask belongs to the whole process, so it is
  // restored before the error check, which may throw.
  const mode_t old_mask = ::umask(077);
  fs::create_directories(path.parent_path(), ec);
  ::umask(old_mask);
  if (ec) fail("cannot create the parents of the temporary folder ", folder, ec.value());

  struct stat st {};
  if (::lstat(folder.c_str(), &st) == 0 && (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())) {
    // Not a folder of ours (a link, a file, someone else's): it goes, and ours takes its place.
    fs::remove_all(path, ec);
    if (ec) fail("cannot remove what stands in place of the temporary folder ", folder, ec.value());
  }
  // EEXIST is normal for a folder kept from an earlier run; the checks below decide whether it is
  // acceptable.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) fail("cannot create the temporary folder ", folder, errno);
  if (::lstat(folder.c_str(), &st) != 0) fail("cannot read the temporary folder ", folder, errno);
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) fail("the temporary folder is not ours: ", folder, EPERM);
  // mkdir leaves the mode of an existing folder alone, so it is set here.
  if (::chmod(folder.c_str(), 0700) != 0) fail("cannot make the temporary folder private ", folder, errno);

  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    // A separate code, so that ec keeps the state of the listing.
    std::error_code removed;
    fs::remove_all(it->path(), removed);
    if (removed) fail("cannot remove a leftover in the temporary folder ", it->path().string(), removed.value());
  }
  // A failed listing ends the loop as if it were finished; only this check tells the two apart.
  if (ec) fail("cannot list the temporary folder ", folder, ec.value());
}

}  // namespace tamorlink
