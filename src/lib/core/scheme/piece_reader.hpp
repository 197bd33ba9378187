#pragma once
// The bytes of a file answer in turn: each piece's text, then its slice of the file. The answer
// declared its length before the first byte went, so a file that ends before a slice's end fails
// the read: a cut document must never reach the page as a whole one.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scheme_types.hpp"
#include "unique_fd.hpp"

namespace tamorlink {

struct PieceReadError {
  int os_error = 0;  // errno of a failed read; 0 when the file ended early
  std::string text;
};

class PieceReader {
 public:
  PieceReader(UniqueFd fd, std::vector<FilePiece> pieces) : fd_(std::move(fd)), pieces_(std::move(pieces)) {}

  // Up to `count` bytes into `buffer`; 0 only after the last piece. -1 with `error` filled when
  // the read fails, and again on every read after that.
  std::int64_t read(void* buffer, std::size_t count, PieceReadError& error);

  void close() { fd_.reset(); }

 private:
  UniqueFd fd_;
  std::vector<FilePiece> pieces_;
  std::size_t at_ = 0;        // the piece being read
  std::uint64_t done_ = 0;    // of its text and then its slice
  std::optional<PieceReadError> failure_;
};

}  // namespace tamorlink
