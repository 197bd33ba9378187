/*
 * Tests private copies on real files in a temporary folder, with the stored document at data/c1
 * below the application folder. The copy object owns its file and folder, so the tests reset it
 * and then list the copies folder to see what remains. Permissions, long names, failed writes,
 * unusable folders and sweeping are covered, and last the preparation that joins lookup, sweep and
 * copy. The expected error texts end in the system's error number in hexadecimal.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "private_copy.hpp"
#include "stored_document.hpp"
#include "temp_folder.hpp"

namespace tamorlink::file_opening {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

std::string pattern_bytes(std::size_t size) {
  std::string out(size, '\0');
  // The second term shifts the pattern every 4099 bytes, so blocks copied twice or out of order
  // show up: byte 0 is 0, but byte 8192 is 1.
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + i / 4099) & 0xFF);
  return out;
}

std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> out;
  // A missing folder gives an empty list instead of an exception. The names are sorted because
  // directory order is unspecified.
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class PrivateCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = root / "app";
    write_file(app / "data/c1", bytes);
  }
  UniqueFd source() const { return UniqueFd(::open((app / "data/c1").c_str(), O_RDONLY | O_CLOEXEC)); }

  TempFolder root;
  fs::path app;
  // The odd 17 bytes leave a partial block at the end, which a copy in whole blocks would lose.
  const std::string bytes = pattern_bytes(3 * 1024 * 1024 + 17);
};

TEST_F(PrivateCopyTest, IsAReadOnlyCopyInAPrivateFolder) {
  const UniqueFd in = source();
  CopyOutcome made = make_private_copy(app.string(), in.get(), "Fahrplan 12_26_ Nord.pdf");
  ASSERT_TRUE(made.copy) << made.error;
  const fs::path copy = made.copy->path();
  EXPECT_EQ(copy.filename(), "Fahrplan 12_26_ Nord.pdf");
  // Two levels up, because the copy lies in a folder of its own inside the copies folder.
  EXPECT_EQ(copy.parent_path().parent_path(), app / kCopiesFolder);
  EXPECT_EQ(read_file(copy), bytes);

  struct stat file {}, folder {}, stored {};
  // lstat does not follow links, so a link in place of the copy would fail the regular-file check.
  ASSERT_EQ(::lstat(copy.c_str(), &file), 0);
  ASSERT_EQ(::lstat(copy.parent_path().c_str(), &folder), 0);
  ASSERT_EQ(::stat((app / "data/c1").c_str(), &stored), 0);
  EXPECT_TRUE(S_ISREG(file.st_mode));
  // The mask includes the set-id and sticky bits, so those must be clear too.
  EXPECT_EQ(file.st_mode & 07777, 0400u);
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
  // A different inode and a single link rule out a hard link to the stored file.
  EXPECT_NE(file.st_ino, stored.st_ino);
  EXPECT_EQ(file.st_nlink, 1u);
  // Nothing else may lie beside the copy, such as a leftover temporary file.
  EXPECT_EQ(entries(copy.parent_path()), std::vector<std::string>{copy.filename().string()});

  made.copy.reset();  // not kept: gone with its folder
  EXPECT_TRUE(entries(app / kCopiesFolder).empty());
}

TEST_F(PrivateCopyTest, AKeptCopyStaysAndEachCopyHasItsOwnFolder) {
  const UniqueFd in = source();
  CopyOutcome first = make_private_copy(app.string(), in.get(), "a.pdf");
  CopyOutcome second = make_private_copy(app.string(), in.get(), "a.pdf");
  ASSERT_TRUE(first.copy && second.copy);
  EXPECT_NE(first.copy->path(), second.copy->path());
  // Taken before the reset, which destroys the object that knows the path.
  const std::string kept = first.copy->path();
  first.copy->keep();
  first.copy.reset();
  second.copy.reset();
  EXPECT_EQ(read_file(kept), bytes);
  // Only the kept copy's folder is left; the second went with its object.
  EXPECT_EQ(entries(app / kCopiesFolder).size(), 1u);
}

TEST_F(PrivateCopyTest, ALongMultiByteNameFitsTheFileSystem) {
  std::string name;
  for (int i = 0; i < 250; ++i) name += "\u00FC";  // 500 bytes, 250 UTF-16 units
  name += ".pdf";
  const UniqueFd in = source();
  CopyOutcome made = make_private_copy(app.string(), in.get(), name);
  ASSERT_TRUE(made.copy) << made.error;
  const std::string file = fs::path(made.copy->path()).filename().string();
  EXPECT_LE(file.size(), 255u);
  EXPECT_EQ(file.substr(file.size() - 4), ".pdf");
  // The suffix leaves 251 bytes, enough for 125 two-byte characters; the name ends up at 254
  // because half a character may not stay.
  EXPECT_EQ(file.size(), 125u * 2 + 4);
  EXPECT_EQ(read_file(made.copy->path()), bytes);
}

TEST_F(PrivateCopyTest, AFailedWriteLeavesNothing) {
  // A file size limit makes every write past it fail as a full disk would.
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default this signal ends the process; ignored, it lets the write fail with an error
  // instead.
  const auto previous = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit drops, so it can be raised again afterwards. 64 KiB is far below the 3 MiB
  // source, so the copy fails partway.
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const UniqueFd in = source();
  // The limit and the signal setting apply to the whole process, so both are put back before the
  // checks.
  CopyOutcome made = make_private_copy(app.string(), in.get(), "a.pdf");
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, previous);

  EXPECT_FALSE(made.copy);
  EXPECT_EQ(made.error, "File too large (0x0000001B)");
  EXPECT_TRUE(entries(app / kCopiesFolder).empty());
}

TEST_F(PrivateCopyTest, AnUnusableCopiesFolderFailsWithItsText) {
  // A regular file takes the folder's place; the second half repeats the attempt with a link to a
  // real folder.
  write_file(app / kCopiesFolder, "not a folder");
  const UniqueFd in = source();
  CopyOutcome made = make_private_copy(app.string(), in.get(), "a.pdf");
  EXPECT_FALSE(made.copy);
  EXPECT_EQ(made.error, "Not a directory (0x00000014)");

  fs::remove(app / kCopiesFolder);
  fs::create_directories(root / "elsewhere");
  fs::create_directory_symlink(root / "elsewhere", app / kCopiesFolder);
  made = make_private_copy(app.string(), in.get(), "a.pdf");
  EXPECT_FALSE(made.copy);
  EXPECT_EQ(made.error, "Not a directory (0x00000014)");  // a link is never followed
  EXPECT_TRUE(entries(root / "elsewhere").empty());
}

TEST_F(PrivateCopyTest, SweepRemovesOnlyStaleOrInterruptedCopies) {
  const fs::path copies = app / kCopiesFolder;
  write_file(copies / "fresh/Launched.pdf", "x");
  // As new as the first folder, so its age cannot be the reason it goes; the unfinished file
  // inside is.
  write_file(copies / "interrupted/.partial-1234", "half");
  write_file(copies / "old/Old.pdf", "x");
  write_file(copies / "stray-file", "x");
  write_file(root / "outside/keep/Keep.pdf", "x");
  // The sweep has to remove the link itself and leave the folder it points to alone.
  fs::create_directory_symlink(root / "outside/keep", copies / "link");
  // 25 hours back, for access and modification time alike. Set after the file was written, since
  // creating an entry renews the folder's modification time.
  const timespec day_and_hour_ago[2] = {{::time(nullptr) - 25 * 3600, 0}, {::time(nullptr) - 25 * 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (copies / "old").c_str(), day_and_hour_ago, AT_SYMLINK_NOFOLLOW), 0);

  sweep_private_copies(app.string());
  EXPECT_EQ(entries(copies), std::vector<std::string>{"fresh"});
  EXPECT_EQ(entries(root / "outside/keep"), std::vector<std::string>{"Keep.pdf"});
}

TEST_F(PrivateCopyTest, PreparationReportsTheLookupOrTheCopyFailure) {
  // "../c1" is refused for its characters, while "c2" is well formed but not stored.
  EXPECT_EQ(prepare_document_for_opening(app.string(), "../c1", "a.pdf").error, kInvalidChecksum);
  EXPECT_EQ(prepare_document_for_opening(app.string(), "c2", "a.pdf").error, kNotAvailable);
  // The document is found this time, so the failure comes from the copy and carries the prefix.
  write_file(app / kCopiesFolder, "not a folder");
  EXPECT_EQ(prepare_document_for_opening(app.string(), "c1", "a.pdf").error,
            std::string(kPrepareFailed) + "Not a directory (0x00000014)");
  fs::remove(app / kCopiesFolder);

  write_file(app / kCopiesFolder / "interrupted/.partial-1", "half");
  const Preparation prepared = prepare_document_for_opening(app.string(), "c1", "a.pdf");
  ASSERT_TRUE(prepared.document) << prepared.error;
  // The path is known only to the concrete type; the pointer cast gives null if the document is of
  // another.
  const auto* copied = dynamic_cast<const CopiedDocument*>(prepared.document.get());
  ASSERT_TRUE(copied);
  EXPECT_EQ(read_file(copied->copy().path()), bytes);
  EXPECT_EQ(entries(app / kCopiesFolder).size(), 1u);  // the interrupted one was swept first
}

}  // namespace
}  // namespace tamorlink::file_opening
