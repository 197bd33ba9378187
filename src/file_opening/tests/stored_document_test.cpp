/*
 * Exercises the lookup of a stored document by its checksum in the "data" folder below the app
 * folder. One test expects unsuitable checksums to be refused with an error of their own. The
 * other builds a folder layout for each case and expects an open descriptor only for a regular
 * file inside a real data folder. The layouts are made on disk in a TempFolder, so links and FIFOs
 * are real ones.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "opening_backend.hpp"
#include "stored_document.hpp"
#include "temp_folder.hpp"

namespace tamorlink::file_opening {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write_file;

TEST(StoredDocument, ChecksumsThatCouldLeaveTheDataFolderAreRefusedFirst) {
  TempFolder root;
  // Both files exist, so "../secret" would reach a real file if it were joined to the data folder,
  // and a refusal cannot be put down to a missing one.
  write_file(root / "app/data/ok", "x");
  write_file(root / "app/secret", "x");
  // The explicit length of 3 keeps the zero byte inside the last string; without it the text would
  // end after "a".
  const std::string refused[] = {"", ".", "..", "../secret", "a/b", "a\\b", "a b", "a.pdf", "\xC3\xA4", "a\nb",
                                 std::string("a\0b", 3)};
  for (const auto& checksum : refused) {
    SCOPED_TRACE(checksum);
    const auto found = find_stored_document((root / "app").string(), checksum);
    EXPECT_FALSE(found.fd);
    EXPECT_EQ(found.error, kInvalidChecksum);
  }
  EXPECT_TRUE(valid_checksum("Ab-9_z"));
}

TEST(StoredDocument, OnlyARegularFileInARealDataFolderCounts) {
  struct Case {
    const char* shape;
    // Builds the layout of the case. When it is called, outside exists but app and its parent do
    // not.
    std::function<void(const fs::path& app, const fs::path& outside)> make;
    bool available;
  };
  const Case cases[] = {
      {"regular file", [](auto& app, auto&) { write_file(app / "data/c1", "bytes"); }, true},
      {"missing file", [](auto& app, auto&) { fs::create_directories(app / "data"); }, false},
      {"no data folder", [](auto& app, auto&) { fs::create_directories(app); }, false},
      {"no app folder", [](auto&, auto&) {}, false},
      {"directory", [](auto& app, auto&) { fs::create_directories(app / "data/c1"); }, false},
      {"link to a file",
       [](auto& app, auto& outside) {
         write_file(outside / "c1", "bytes");
         fs::create_directories(app / "data");
         fs::create_symlink(outside / "c1", app / "data/c1");
       },
       false},
      {"data is a link to a folder holding the file",
       [](auto& app, auto& outside) {
         write_file(outside / "c1", "bytes");
         fs::create_directories(app);
         fs::create_directory_symlink(outside, app / "data");
       },
       false},
      {"data is a file", [](auto& app, auto&) { write_file(app / "data", "x"); }, false},
      {"FIFO",
       [](auto& app, auto&) {
         // A plain open of a FIFO for reading waits for a writer, so a lookup that did this would
         // hang here instead of failing.
         fs::create_directories(app / "data");
         ASSERT_EQ(::mkfifo((app / "data/c1").c_str(), 0600), 0);
       },
       false},
      {"app folder behind a link",
       [](auto& app, auto& outside) {
         // A link is accepted for the app folder itself, unlike for data or the file in it.
         write_file(outside / "real-app/data/c1", "bytes");
         fs::create_directories(app.parent_path());
         fs::create_directory_symlink(outside / "real-app", app);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    TempFolder root;
    const fs::path app = root / "home/app";
    const fs::path outside = root / "outside";
    fs::create_directories(outside);
    c.make(app, outside);
    const auto found = find_stored_document(app.string(), "c1");
    EXPECT_EQ(static_cast<bool>(found.fd), c.available);
    EXPECT_EQ(found.error, c.available ? "" : kNotAvailable);
    if (found.fd) {
      // The buffer is larger than the file, so a count of 5 proves the length, and the zeros left
      // over end the string for EXPECT_STREQ.
      char bytes[8] = {};
      EXPECT_EQ(::pread(found.fd.get(), bytes, sizeof bytes, 0), 5);
      EXPECT_STREQ(bytes, "bytes");
    }
  }
}

}  // namespace
}  // namespace tamorlink::file_opening
