#include "piece_reader.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace tamorlink {
namespace {

std::string file_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

// A file of `size` bytes, then cut to `cut` bytes before it is read.
UniqueFd cut_file(std::size_t size, std::size_t cut) {
  UniqueFd fd(memfd_create("pieces", MFD_CLOEXEC));
  const std::string bytes = file_bytes(size);
  EXPECT_EQ(write(fd.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  EXPECT_EQ(ftruncate(fd.get(), static_cast<off_t>(cut)), 0);
  return fd;
}

// Everything the reader gives in small reads, and the error that ended it, if one did.
std::pair<std::string, std::optional<std::string>> read_all(PieceReader& reader) {
  std::string out;
  char buffer[64];
  for (;;) {
    PieceReadError error;
    const auto n = reader.read(buffer, sizeof buffer, error);
    if (n == 0) return {out, std::nullopt};
    if (n < 0) {
      // A failed stream stays failed.
      PieceReadError again;
      EXPECT_EQ(reader.read(buffer, sizeof buffer, again), -1);
      EXPECT_EQ(again.text, error.text);
      EXPECT_EQ(error.os_error, 0);
      return {out, error.text};
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

// A file that ends before the end of a piece's slice fails the read after the bytes it still had;
// whole slices end the stream as usual.
TEST(PieceReader, AFileThatEndsBeforeItsPartFailsTheRead) {
  const std::string all = file_bytes(1000);
  const std::vector<FilePiece> one = {{"", 100, 800}};
  const std::vector<FilePiece> two = {{"--b\r\n\r\n", 0, 100}, {"\r\n--b\r\n\r\n", 800, 200}, {"\r\n--b--\r\n", 0, 0}};
  const std::string two_whole = "--b\r\n\r\n" + all.substr(0, 100) + "\r\n--b\r\n\r\n" + all.substr(800) + "\r\n--b--\r\n";
  const struct {
    const char* name;
    std::vector<FilePiece> pieces;
    std::size_t cut;
    std::string read;
    std::optional<std::string> error;
  } cases[] = {
      {"a whole slice", one, 1000, all.substr(100, 800), std::nullopt},
      {"a slice ending at the file's end", one, 900, all.substr(100, 800), std::nullopt},
      {"cut inside the slice", one, 500, all.substr(100, 400),
       "the file ended at byte 500, before the end of its part at byte 900"},
      {"cut before the slice", one, 50, "", "the file ended at byte 100, before the end of its part at byte 900"},
      {"cut to nothing", one, 0, "", "the file ended at byte 100, before the end of its part at byte 900"},
      {"two whole parts", two, 1000, two_whole, std::nullopt},
      {"the second part cut", two, 900, "--b\r\n\r\n" + all.substr(0, 100) + "\r\n--b\r\n\r\n" + all.substr(800, 100),
       "the file ended at byte 900, before the end of its part at byte 1000"},
      {"the first part cut", two, 60, "--b\r\n\r\n" + all.substr(0, 60),
       "the file ended at byte 60, before the end of its part at byte 100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PieceReader reader(cut_file(1000, c.cut), c.pieces);
    const auto [read, error] = read_all(reader);
    EXPECT_TRUE(read == c.read) << read.size() << " bytes of " << c.read.size();
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace tamorlink
