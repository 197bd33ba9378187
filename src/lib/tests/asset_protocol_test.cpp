/*
 * Exercises serve_asset_file against a real folder tree in a temporary directory, checking status,
 * headers and body for paths, scopes and byte ranges. The fixture writes the files and symlinks
 * and allows the "data" folder; get encodes a path as the client would and requests it under the
 * current scope. A response carries its content as a file slice, as parts that mix text and file
 * ranges, or as plain bytes, and payload turns whichever is present into a string to compare.
 * Descriptors matter throughout: the swapping and streaming tests depend on content being read
 * from the file that was opened, not from its name.
 */
#include "asset_protocol.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "link_flipper.hpp"

namespace {

using namespace tamorlink;
namespace fs = std::filesystem;

// Handed to each request and expected back in Access-Control-Allow-Origin.
constexpr std::string_view kOrigin = "tamorlink://localhost";

// The client's encodeURIComponent.
std::string encode_uri_component(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes must be unsigned: with a signed char, a byte above 127 would give a negative index
  // into kHex. The letter ß, in UTF-8 the bytes C3 9F, becomes %C3%9F.
  for (unsigned char c : s) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Creates missing parent folders and replaces existing content. The stream is a temporary, so it
// is flushed and closed before the function returns.
void write(const fs::path& p, const std::string& content) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

std::string read_slice(const FileSlice& slice) {
  std::string s(slice.length, '\0');
  // pread takes its own offset and leaves the position of the descriptor alone, so slices that
  // share one descriptor can be read in any order.
  const ssize_t n = ::pread(slice.fd->get(), s.data(), s.size(), static_cast<off_t>(slice.offset));
  // A short read shortens the string and a failed one empties it, so the comparison fails instead
  // of seeing zero bytes as padding.
  s.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return s;
}

std::string read_parts(const FileParts& parts) {
  std::string out;
  // The text of a piece comes before its file range. A piece of length 0 adds its text alone, as
  // the closing boundary does.
  for (const FilePiece& piece : parts.pieces) out += piece.text + read_slice({parts.fd, piece.offset, piece.length});
  return out;
}

// The body a response hands to the webview: the file slice, its parts or the bytes.
std::string payload(const SchemeResponse& r) {
  return r.file ? read_slice(*r.file) : r.parts ? read_parts(*r.parts) : r.body;
}

class AssetProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so it needs a writable string, which
    // afterwards holds the real name.
    std::string tmpl = (fs::temp_directory_path() / "asset-protocol-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    appdata_ = root_ / "app data";  // a blank, so paths need encoding
    const fs::path data = appdata_ / "data";

    // Byte i is i * 7 mod 256. As 7 is odd, 256 neighbouring bytes all differ, so a slice that is
    // off by one does not compare equal.
    for (int i = 0; i < 300; ++i) document_ += static_cast<char>(i * 7 % 256);
    // Swaps nine bytes for nine, so the length stays 300, the total that the range tests count on,
    // and the content starts like a PDF.
    document_.replace(0, 9, "%PDF-1.4\n");
    write(data / "a1B2-c3_d4", document_);
    write(data / "notes.json", "{\"a\": 1}\n");
    write(data / "plain-text", "just text\n");
    // The length is given because the bytes contain NULs, at which a plain C string would end.
    write(data / "report.docx", std::string("PK\3\4\x14\0\6\0", 8) + "rest");
    write(data / "drawing.svg", "<?xml version=\"1.0\"?><svg/>");
    write(data / "blob", std::string("\1\2\3\4binary", 10));
    write(data / ".hidden", "hidden\n");
    write(data / "private" / "key", "secret\n");
    write(data / "weiß.txt", "umlaut\n");
    write(data / "tmp" / "partial", "abc");
    write(appdata_ / "databases" / "tamorlink-ownerships.db", "SQLite format 3");
    write(root_ / "outside" / "secret.txt", "outside\n");
    // Two links lead out of data, to a file and to a folder; "alias" stays inside it, and
    // "linked-appdata" reaches the application data folder under a second name.
    fs::create_symlink(root_ / "outside" / "secret.txt", data / "escape");
    fs::create_symlink(root_ / "outside", data / "escape-dir");
    fs::create_symlink(data / "a1B2-c3_d4", data / "alias");
    fs::create_symlink(appdata_, root_ / "linked-appdata");

    // The databases folder lies beside data, so the pattern does not cover it.
    scope_.allow = {(appdata_ / "data").string() + "/**"};
  }
  void TearDown() override { fs::remove_all(root_); }

  // The first slash belongs to the URL and the one of the absolute path is encoded after it:
  // /tmp/x becomes /%2Ftmp%2Fx.
  std::string url_path(const fs::path& p) const { return "/" + encode_uri_component(p.string()); }
  fs::path data() const { return appdata_ / "data"; }

  // Reads scope_ at the time of the call, so a test can change the scope first and then request.
  SchemeResponse get(const fs::path& p, std::optional<std::string> range = std::nullopt) const {
    return serve_asset_file(scope_, url_path(p), range, kOrigin);
  }

  fs::path root_, appdata_;
  // The expected content for the range tests, identical to the file a1B2-c3_d4.
  std::string document_;
  AssetScope scope_;
};

TEST_F(AssetProtocol, StatusByPathAndScope) {
  struct Case {
    std::string what;
    std::string request;  // URL path
    int status;
  };
  const std::string d = data().string();
  // A path with '..' is refused even where it would lead back into data, whereas doubled
  // separators and '.' are accepted. Links are judged by their target: "alias" is served and
  // "escape" is not. A missing file inside the scope gives 404, but one behind a link to outside
  // gives 403, so the answer does not tell whether something exists out there.
  const std::vector<Case> cases = {
      {"stored document", url_path(data() / "a1B2-c3_d4"), 200},
      {"hidden file (wildcards match a leading dot)", url_path(data() / ".hidden"), 200},
      {"non-ASCII name", url_path(data() / "weiß.txt"), 200},
      {"deeper folder", url_path(data() / "tmp" / "partial"), 200},
      {"symlink staying inside data", url_path(data() / "alias"), 200},
      {"doubled separators and '.' segments", "/" + encode_uri_component(d + "//./a1B2-c3_d4"), 200},
      {"slashes left unencoded", "/" + d + "/a1B2-c3_d4", 200},
      {"ownership database", url_path(appdata_ / "databases" / "tamorlink-ownerships.db"), 403},
      {"outside the application data folder", url_path(root_ / "outside" / "secret.txt"), 403},
      {"'..' back into data", "/" + encode_uri_component(d + "/tmp/../a1B2-c3_d4"), 403},
      {"'..' out of data", "/" + encode_uri_component(d + "/../databases/tamorlink-ownerships.db"), 403},
      {"'..' unencoded", "/" + d + "/../data/a1B2-c3_d4", 403},
      {"symlink to a file outside", url_path(data() / "escape"), 403},
      {"through a symlinked folder outside", url_path(data() / "escape-dir" / "secret.txt"), 403},
      {"missing file behind a symlinked folder", url_path(data() / "escape-dir" / "nothing"), 403},
      {"relative path", "/" + encode_uri_component("data/a1B2-c3_d4"), 403},
      {"embedded NUL", "/" + encode_uri_component(d + "/a1B2-c3_d4") + "%00", 403},
      {"missing file", url_path(data() / "no-such-file"), 404},
      {"missing folder", url_path(data() / "no" / "such" / "file"), 404},
      {"a folder, not a file", url_path(data() / "tmp"), 404},
      {"empty path", "/", 403},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Called directly, because these requests are already URL paths and get would encode them a
    // second time.
    const SchemeResponse r = serve_asset_file(scope_, c.request, std::nullopt, kOrigin);
    EXPECT_EQ(r.status, c.status);
    // Expected on refusals too: without this header a browser hides the status of a cross-origin
    // answer from the page.
    EXPECT_EQ(r.header("Access-Control-Allow-Origin").value_or(""), kOrigin);
    EXPECT_FALSE(r.header("Content-Security-Policy").has_value());
    if (c.status != 200) {
      EXPECT_TRUE(r.body.empty());
      EXPECT_FALSE(r.file.has_value());
    }
  }
}

// A process flipping a document and a link to outside the scope (or a folder and such a link)
// while documents are fetched: what is served comes from the file that was checked, so not one
// outside byte ever arrives.
TEST_F(AssetProtocol, ALinkSwappedInAfterTheCheckIsNeverServed) {
  // "place" is what gets flipped, "elsewhere" is the target of the link, and "own" puts the inside
  // version at the path it is given. In the folder case secret.txt exists on both sides with
  // different content, so the request can resolve either way and the bytes show which file was
  // read.
  const struct {
    const char* name;
    fs::path place, elsewhere, request;
    std::function<void(const fs::path&)> own;
  } cases[] = {
      {"a file and a link", data() / "flip", root_ / "outside" / "secret.txt", data() / "flip",
       [](const fs::path& at) { testing_race::write_file(at, "inside\n"); }},
      {"a folder and a link", data() / "folder", root_ / "outside", data() / "folder" / "secret.txt",
       [](const fs::path& at) {
         fs::create_directory(at);
         testing_race::write_file(at / "secret.txt", "inside\n");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_race::LinkFlipper flipper(c.place, c.elsewhere, c.own);
    // The outcome depends on timing, so many requests are made to meet the flip at different
    // moments.
    for (int i = 0; i < 3000; ++i) {
      const SchemeResponse r = get(c.request);
      // Refusals are fine, since the name may be a link to outside or may not exist at that
      // instant; a 200 must carry the inside content.
      if (r.status == 200) ASSERT_EQ(payload(r), "inside\n") << "after " << flipper.flips() << " flips";
      else ASSERT_TRUE(r.status == 403 || r.status == 404) << r.status;
    }
  }
}

TEST_F(AssetProtocol, WholeFileIsAFileSliceWithHeaders) {
  const SchemeResponse r = get(data() / "a1B2-c3_d4");
  ASSERT_EQ(r.status, 200);
  ASSERT_TRUE(r.file.has_value());
  EXPECT_EQ(r.file->offset, 0u);
  EXPECT_EQ(r.file->length, document_.size());
  EXPECT_EQ(payload(r), document_);
  EXPECT_EQ(r.header("Content-Type").value_or(""), "application/pdf");
  EXPECT_EQ(r.header("Content-Length").value_or(""), "300");
  EXPECT_EQ(r.header("Accept-Ranges").value_or(""), "bytes");
}

TEST_F(AssetProtocol, DenyPatternsWin) {
  // The private folder also matches the allow pattern, so a 403 shows that deny is the stronger of
  // the two.
  scope_.deny = {(data() / "private").string() + "/**"};
  EXPECT_EQ(get(data() / "private" / "key").status, 403);
  EXPECT_EQ(get(data() / "a1B2-c3_d4").status, 200);
}

TEST_F(AssetProtocol, LiteralLeadingDotWhenRequired) {
  // The same request for .hidden gives 200 under the scope that SetUp leaves, as the status table
  // shows.
  scope_.require_literal_leading_dot = true;
  EXPECT_EQ(get(data() / ".hidden").status, 403);
  EXPECT_EQ(get(data() / "a1B2-c3_d4").status, 200);
}

TEST_F(AssetProtocol, ScopeOverASymlinkedFolderAdmitsItsFiles) {
  // The pattern and the request both go through the link, although the file really lies under "app
  // data". Following the link of the scope itself does not open others: "escape" is still refused
  // below.
  scope_.allow = {(root_ / "linked-appdata" / "data").string() + "/**"};
  const SchemeResponse r = get(root_ / "linked-appdata" / "data" / "a1B2-c3_d4");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(payload(r), document_);
  EXPECT_EQ(get(root_ / "linked-appdata" / "data" / "escape").status, 403);
}

TEST_F(AssetProtocol, ContentTypeFromLeadingBytesThenEnding) {
  // The PDF and the plain text have no ending, so their type comes from the content. The .docx
  // starts with the ZIP signature, yet the more specific type is expected. The blob fits nothing
  // and falls back to application/octet-stream.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a1B2-c3_d4", "application/pdf"},
      {"notes.json", "application/json"},
      {"plain-text", "text/plain"},
      {"report.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"drawing.svg", "image/svg+xml"},
      {"blob", "application/octet-stream"},
  };
  for (const auto& [name, mime] : cases) EXPECT_EQ(get(data() / name).header("Content-Type").value_or(""), mime) << name;
}

TEST_F(AssetProtocol, SingleRanges) {
  struct Case {
    std::string range;
    std::uint64_t first, length;
  };
  // The file has 300 bytes, numbered 0 to 299, and both ends of a range are inclusive. A suffix
  // counts from the end: -50 starts at 300 - 50 = 250, and -1000 is cut to the whole file. An end
  // past the file is cut to 299, so 290-100000 yields 10 bytes. The unit may be in capitals and
  // have blanks around the equals sign.
  const std::vector<Case> cases = {
      {"bytes=0-99", 0, 100},
      {"bytes=100-199", 100, 100},
      {"bytes=250-", 250, 50},
      {"bytes=-50", 250, 50},
      {"bytes=-1000", 0, 300},
      {"bytes=290-100000", 290, 10},
      {"bytes=299-299", 299, 1},
      {"BYTES = 10-19", 10, 10},
      {"bytes=0-9, 5-19", 0, 20},  // overlapping ranges merge into one
      {"bytes=0-9,10-19", 0, 20},  // touching ranges too
      {"bytes=400-500, 0-0", 0, 1},  // the unsatisfiable one is dropped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    const SchemeResponse r = get(data() / "a1B2-c3_d4", c.range);
    ASSERT_EQ(r.status, 206);
    ASSERT_TRUE(r.file.has_value());
    EXPECT_EQ(r.file->offset, c.first);
    EXPECT_EQ(r.file->length, c.length);
    EXPECT_EQ(payload(r), document_.substr(c.first, c.length));
    // The header names the last byte, not the length: first 100 and length 100 give "bytes
    // 100-199/300".
    EXPECT_EQ(r.header("Content-Range").value_or(""), "bytes " + std::to_string(c.first) + "-" +
                                                          std::to_string(c.first + c.length - 1) + "/300");
    EXPECT_EQ(r.header("Content-Length").value_or(""), std::to_string(c.length));
    EXPECT_EQ(r.header("Content-Type").value_or(""), "application/pdf");
    EXPECT_EQ(r.header("Access-Control-Allow-Origin").value_or(""), kOrigin);
  }
}

TEST_F(AssetProtocol, UnsatisfiableAndInvalidRanges) {
  struct Case {
    std::string range;
    int status;
  };
  // The first four are well formed but select no byte, as the last one is 299 and -0 asks for
  // nothing. The others fail to parse: 20-10 runs backwards, "items" is another unit, and the
  // 20-digit number does not fit in 64 bits.
  const std::vector<Case> cases = {
      {"bytes=300-", 416},
      {"bytes=300-400", 416},
      {"bytes=-0", 416},
      {"bytes=500-600, 1000-", 416},
      // Not a valid byte-range set: ignored, the whole file is sent.
      {"bytes=abc", 200},
      {"bytes=20-10", 200},
      {"bytes=", 200},
      {"items=0-10", 200},
      {"bytes 0-10", 200},
      {"bytes=1-2-3", 200},
      {"bytes=99999999999999999999-", 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    const SchemeResponse r = get(data() / "a1B2-c3_d4", c.range);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.header("Access-Control-Allow-Origin").value_or(""), kOrigin);
    if (c.status == 416) {
      // With no range to report, a star takes its place, and the client still learns the size.
      EXPECT_EQ(r.header("Content-Range").value_or(""), "bytes */300");
      EXPECT_FALSE(r.file.has_value());
    } else {
      EXPECT_EQ(payload(r), document_);
    }
  }
}

TEST_F(AssetProtocol, SeveralRangesMakeAMultipartBody) {
  // Asked for out of order, yet the parts are expected by ascending offset: 0-9, 20-29, then -5 as
  // 295-299.
  const SchemeResponse r = get(data() / "a1B2-c3_d4", "bytes=20-29, 0-9, -5");
  ASSERT_EQ(r.status, 206);
  EXPECT_FALSE(r.file.has_value());
  ASSERT_TRUE(r.parts.has_value());
  const std::string type = r.header("Content-Type").value_or("");
  const std::string prefix = "multipart/byteranges; boundary=";
  ASSERT_EQ(type.rfind(prefix, 0), 0u) << type;
  // The boundary is taken from the header, because the server chooses it and the test must not
  // depend on its text.
  const std::string b = type.substr(prefix.size());
  const std::string expected = "--" + b + "\r\nContent-Type: application/pdf\r\nContent-Range: bytes 0-9/300\r\n\r\n" +
                               document_.substr(0, 10) + "\r\n--" + b +
                               "\r\nContent-Type: application/pdf\r\nContent-Range: bytes 20-29/300\r\n\r\n" +
                               document_.substr(20, 10) + "\r\n--" + b +
                               "\r\nContent-Type: application/pdf\r\nContent-Range: bytes 295-299/300\r\n\r\n" +
                               document_.substr(295, 5) + "\r\n--" + b + "--\r\n";
  EXPECT_EQ(payload(r), expected);
  // Counts the boundaries and part headers as well, not just the 25 bytes of the document.
  EXPECT_EQ(r.header("Content-Length").value_or(""), std::to_string(expected.size()));
  EXPECT_EQ(r.header("Access-Control-Allow-Origin").value_or(""), kOrigin);
}

// A large stored document asked for in two ranges: the parts come from the checked descriptor
// as the webview reads them, not into memory before the answer.
TEST_F(AssetProtocol, SeveralRangesAreStreamedFromTheCheckedDescriptor) {
  const fs::path big = data() / "big.pdf";
  write(big, document_);
  fs::resize_file(big, 64u << 20);  // sparse: 64 MiB on disk costs nothing
  // Byte 1 is left out on purpose: touching ranges would merge into a single slice and there would
  // be no parts to look at.
  const SchemeResponse r = get(big, "bytes=0-0,2-");
  ASSERT_EQ(r.status, 206);
  ASSERT_TRUE(r.parts.has_value());
  EXPECT_TRUE(r.body.empty());
  ASSERT_EQ(r.parts->pieces.size(), 3u);  // two parts and the closing boundary
  EXPECT_EQ(r.parts->pieces[0].offset, 0u);
  EXPECT_EQ(r.parts->pieces[0].length, 1u);
  EXPECT_EQ(r.parts->pieces[1].offset, 2u);
  // From byte 2 to the end: 67108864 - 2 = 67108862 bytes.
  EXPECT_EQ(r.parts->pieces[1].length, (64u << 20) - 2);
  EXPECT_EQ(r.parts->pieces[2].length, 0u);
  EXPECT_EQ(r.header("Content-Length").value_or(""), std::to_string(r.parts->size()));

  // What is streamed is the file that was opened, also after its name is taken away.
  fs::remove(big);
  // The old name has to be removed first, since writing to it would truncate the very file the
  // descriptor holds. Reading the new file at offset 2 would give "other file" instead of the
  // document bytes.
  write(big, "another file");
  EXPECT_EQ(read_slice({r.parts->fd, 2, 10}), document_.substr(2, 10));
}

TEST_F(AssetProtocol, MultipartBoundaryNeverOccursInTheParts) {
  write(data() / "tricky", "tamorlink-byteranges tamorlink-byteranges-0 end");
  // The first range is exactly "tamorlink-byteranges" and the second "tamorlink-byteranges-0". The
  // blank at 20 is skipped, so the two do not merge.
  const SchemeResponse r = get(data() / "tricky", "bytes=0-19,21-42");
  ASSERT_EQ(r.status, 206);
  const std::string type = r.header("Content-Type").value_or("");
  // 9 is the length of "boundary=".
  const std::string b = type.substr(type.find("boundary=") + 9);
  // Searches the whole file text, which includes both parts.
  EXPECT_EQ(std::string("tamorlink-byteranges tamorlink-byteranges-0 end").find(b), std::string::npos) << b;
}

}  // namespace
