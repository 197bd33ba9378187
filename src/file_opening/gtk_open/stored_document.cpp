/*
 * Turns a checksum into an open, readable descriptor of the regular file of that name in the data
 * folder, or into an error text; the caller gets one or the other.
 */
#include "stored_document.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include "opening_backend.hpp"

namespace tamorlink::file_opening {

StoredDocument find_stored_document(const std::string& app_data, const std::string& checksum) {
  StoredDocument out;
  if (!valid_checksum(checksum)) {
    out.error = kInvalidChecksum;
    return out;
  }
  // Set in advance, so every early return below reports the same error.
  out.error = kNotAvailable;
  const UniqueFd base(::open(app_data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!base) return out;
  const UniqueFd data(::openat(base.get(), "data", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!data) return out;
  // Looked at before opening, so a device or FIFO named like a checksum is never opened.
  struct stat before {};
  if (::fstatat(data.get(), checksum.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(before.st_mode)) return out;
  // Without O_NONBLOCK, a FIFO swapped in after the check would block this open until a writer
  // came. The flag is cleared again below for the reader.
  UniqueFd file(::openat(data.get(), checksum.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file) return out;
  struct stat opened {};
  if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return out;
  const int flags = ::fcntl(file.get(), F_GETFL);
  if (flags >= 0) ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
  out.fd = std::move(file);
  out.error.clear();
  return out;
}

}  // namespace tamorlink::file_opening
