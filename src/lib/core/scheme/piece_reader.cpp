/*
 * Serves the pieces through one cursor: at_ picks the piece, and done_ counts the bytes already
 * given from its text and then from its slice. One call returns bytes from a text or from the
 * file, not from both, so a count below the one asked for is normal and the caller reads on until
 * 0.
 */
#include "piece_reader.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tamorlink {

std::int64_t PieceReader::read(void* buffer, std::size_t count, PieceReadError& error) {
  while (!failure_ && at_ < pieces_.size()) {
    const FilePiece& piece = pieces_[at_];
    if (done_ < piece.text.size()) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, piece.text.size() - done_));
      std::memcpy(buffer, piece.text.data() + done_, n);
      done_ += n;
      return static_cast<std::int64_t>(n);
    }
    // With a 10-byte text and done_ at 25, into is 15 and the next byte comes from offset + 15.
    const std::uint64_t into = done_ - piece.text.size();
    if (into >= piece.length) {
      ++at_;
      done_ = 0;
      continue;
    }
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count, piece.length - into));
    const ssize_t n = pread(fd_.get(), buffer, want, static_cast<off_t>(piece.offset + into));
    // done_ has not moved, so the next pass repeats the same pread.
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) {
      done_ += static_cast<std::uint64_t>(n);
      return n;
    }
    failure_ = n < 0 ? PieceReadError{errno, std::strerror(errno)}
                   : PieceReadError{0, "the file ended at byte " + std::to_string(piece.offset + into) +
                                           ", before the end of its part at byte " +
                                           std::to_string(piece.offset + piece.length)};
  }
  if (!failure_) return 0;
  error = *failure_;
  return -1;
}

}  // namespace tamorlink
