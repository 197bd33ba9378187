/*
 * Checks how a request path is turned into an embedded client file, and where the application's
 * own documents may be shown. One group of tests asks a table with the fixture client and compares
 * the answers with the plain files on disk. Another builds small tables at run time, with entries
 * that cannot be decompressed, to reach the fallbacks and the 404 answer. The last test covers the
 * separate rule for document addresses.
 */
#include "app_asset.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tamorlink {
// Stays in the named namespace: in the unnamed one below it would get internal linkage and declare
// a different function.
const FileTable& fixture_client_files();
}

namespace {

using namespace tamorlink;

// A missing file is recorded as a failure, but the function goes on and returns an empty string,
// because ASSERT cannot be used where a value is returned. Binary mode keeps the bytes as stored.
std::string fixture(const std::string& relative) {
  std::ifstream in(std::string(TAMORLINK_SOURCE_DIR) + "/src/lib/tests/fixtures/client/" + relative, std::ios::binary);
  EXPECT_TRUE(in) << relative;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string brotli(std::string_view data) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 16, '\0');
  // Goes in as the capacity of the buffer and comes back as the number of bytes written. Without
  // the resize below, unused zero bytes would trail the compressed data.
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                                    reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                                    reinterpret_cast<std::uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// A small table built by hand: one displacement pair, and a hash key searched until the
// keys land on distinct slots.
class HandTable {
 public:
  // key -> stored (already compressed, or deliberately damaged) bytes
  explicit HandTable(std::vector<std::pair<std::string, std::string>> stored) : stored_(std::move(stored)) {
    const std::size_t n = stored_.size();
    // A key is dropped as soon as two names share a slot. With as many slots as names, success
    // means that each slot is filled. If keys spread names evenly, four names fit in 24 of 256
    // tries, so the search is short. The names must differ, since equal ones share a slot under
    // every key and the loop would not end.
    for (std::uint64_t key = 1;; ++key) {
      std::vector<EmbeddedFile> slots(n, EmbeddedFile{{}, nullptr, 0});
      std::vector<bool> used(n, false);
      bool ok = true;
      for (const auto& [k, bytes] : stored_) {
        const std::size_t slot = file_table_slot(key, pairs_, 1, n, k);
        if (used[slot]) {
          ok = false;
          break;
        }
        used[slot] = true;
        // Points into stored_, which must therefore stay unchanged while the table is in use.
        slots[slot] = {k, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
      }
      if (!ok) continue;
      entries_ = std::move(slots);
      // Must carry the key, pairs and size that the slots were computed with. It points at members
      // of this object, so use the table only through the HandTable that built it, not through a
      // copy.
      table_ = FileTable{key, pairs_, 1, entries_.data(), n, nullptr, 0};
      return;
    }
  }
  const FileTable& table() const { return table_; }

 private:
  std::vector<std::pair<std::string, std::string>> stored_;
  // The single pair stays at zero; only the key changes during the search.
  std::uint32_t pairs_[1][2] = {{0, 0}};
  std::vector<EmbeddedFile> entries_;
  FileTable table_{};
};

// Every answer refuses to be shown in a frame, and restricts nothing else of the page.
void expect_never_framed(const SchemeResponse& r) {
  EXPECT_EQ(r.header("X-Frame-Options").value_or("<none>"), "DENY");
  EXPECT_EQ(r.header("Content-Security-Policy").value_or("<none>"), "frame-ancestors 'none'");
}

struct Case {
  std::string request;
  std::string mime;
  std::string file;  // fixture file whose bytes form the body
};

TEST(ServeAppAsset, FixtureRequests) {
  // A key that is not found is retried with ".html" and "/index.html" added, which serves "/index"
  // and "/help". If that fails too, the start page answers with status 200, so an unknown path is
  // no error here.
  const std::vector<Case> cases = {
      {"", "text/html", "index.html"},
      {"/", "text/html", "index.html"},
      {"/index.html", "text/html", "index.html"},
      {"/index.html/", "text/html", "index.html"},
      {"/index", "text/html", "index.html"},
      {"/main-K3F7Q2ZD.js", "text/javascript", "main-K3F7Q2ZD.js"},
      {"/main-K3F7Q2ZD.js?v=3", "text/javascript", "main-K3F7Q2ZD.js"},
      {"/styles-R4ND0M5X.css", "text/css", "styles-R4ND0M5X.css"},
      {"/assets/i18n/en.json", "application/json", "assets/i18n/en.json"},
      // Client routes and folders fall back to the start page, typed by their own path.
      {"/assets/i18n/", "text/html", "index.html"},
      {"/documents", "text/html", "index.html"},
      {"/settings/about", "text/html", "index.html"},
      {"/nothing.js", "text/html", "index.html"},  // the start page's signature wins over ".js"
      // Encoding and key normalisation.
      {"/assets/my%20file.txt", "text/plain", "assets/my file.txt"},
      {"/assets//i18n/./en.json", "application/json", "assets/i18n/en.json"},
      {"/./assets/i18n/en.json", "application/json", "assets/i18n/en.json"},
      {"/assets\\i18n\\en.json", "application/json", "assets/i18n/en.json"},
      {"/assets%5Ci18n%2Fen.json", "application/json", "assets/i18n/en.json"},
      {"/assets/images/Link-Text_wei%C3%9F.svg", "image/svg+xml", "assets/images/Link-Text_wei\xC3\x9F.svg"},
      {"/assets/images/Link-Text_wei\xC3\x9F.svg", "image/svg+xml", "assets/images/Link-Text_wei\xC3\x9F.svg"},
      {"/assets/i18n/../i18n/en.json", "text/html", "index.html"},  // ".." stays a segment: no such key
      // Types by signature.
      {"/assets/img/marker-icon-2x-orange.png", "image/png", "assets/img/marker-icon-2x-orange.png"},
      {"/assets/tiny.wasm", "application/wasm", "assets/tiny.wasm"},
      // Hidden files are served like the rest; "gitignore" is no known ending.
      {"/assets/.gitignore", "text/html", "assets/.gitignore"},
      // The ending table is case-sensitive.
      {"/upper.JS", "text/html", "upper.JS"},
      // ".html" and "/index.html" candidates.
      {"/help", "text/html", "help/index.html"},
      {"/help/", "text/html", "help/index.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const SchemeResponse r = serve_app_asset(fixture_client_files(), c.request);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Content-Type").value_or("<none>"), c.mime);
    EXPECT_EQ(r.body, fixture(c.file));
    expect_never_framed(r);
    // The content has to come in the body, with no file named in its place.
    EXPECT_FALSE(r.file.has_value());
  }
}

TEST(ServeAppAsset, HtmlIsServedAsUtf8WithReplacement) {
  const SchemeResponse r = serve_app_asset(fixture_client_files(), "/legacy");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.header("Content-Type").value_or(""), "text/html");
  // Input that is not valid UTF-8 comes out as U+FFFD, the bytes EF BF BD. The body thus differs
  // from the stored file, so the expected text is written out here.
  EXPECT_EQ(r.body, "<html><body>caf\xEF\xBF\xBD</body></html>\n");
}

TEST(ServeAppAsset, DamagedEntriesCountAsAbsent) {
  const std::string page = "<!doctype html><title>start</title>";
  // "/doc" exists under its exact key but cannot be decompressed, so the search has to move on to
  // "/doc.html" instead of failing.
  const HandTable table({
      {"/index.html", brotli(page)},
      {"/doc", "\xFF\xFF broken"},
      {"/doc.html", brotli("<p>doc page</p>")},
      {"/logo.svg", brotli("<svg></svg>")},
  });
  const SchemeResponse doc = serve_app_asset(table.table(), "/doc");
  EXPECT_EQ(doc.status, 200);
  EXPECT_EQ(doc.body, "<p>doc page</p>");
  // The lower-case name checks that header lookup ignores case.
  EXPECT_EQ(doc.header("content-type").value_or(""), "text/html");

  const SchemeResponse svg = serve_app_asset(table.table(), "/logo.svg");
  EXPECT_EQ(svg.header("Content-Type").value_or(""), "image/svg+xml");
}

TEST(ServeAppAsset, NotFoundOnlyWithoutAUsableStartPage) {
  struct NotFound {
    std::string what;
    std::vector<std::pair<std::string, std::string>> stored;
    std::string request;
  };
  const std::string compressed_index = brotli("<!doctype html>");
  // Cutting off the last two bytes leaves a stream that starts correctly but never reaches its
  // end, unlike "garbage".
  const std::vector<NotFound> cases = {
      {"no start page", {{"/main.js", brotli("1")}}, "/nothing%20here/"},
      {"damaged start page", {{"/index.html", compressed_index.substr(0, compressed_index.size() - 2)}}, "/a%2Fb"},
      {"damaged start page, empty path", {{"/index.html", "garbage"}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const HandTable table(c.stored);
    const SchemeResponse r = serve_app_asset(table.table(), c.request);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.header("Content-Type").value_or(""), "text/plain; charset=utf-8");
    // The message repeats the request undecoded, "%20" and trailing slash included; an empty
    // request is shown as "/".
    EXPECT_EQ(r.body, "asset not found: " + (c.request.empty() ? std::string("/") : c.request));
    expect_never_framed(r);
  }
}

TEST(DocumentAllowedThere, OwnDocumentsOnlyAsTheWindowsPage) {
  struct Place {
    std::string uri;
    bool window_document;
    bool allowed;
  };
  // The flag turns the rule around: as the window's page only the own scheme passes, elsewhere
  // everything but it does. The scheme is compared without regard to case and up to the colon, so
  // "tamorlink:home" counts as own and "tamorlinkx" does not. The name further inside an address
  // has no effect, and an empty address counts as foreign.
  const std::vector<Place> cases = {
      {"tamorlink://localhost/", true, true},
      {"TAMORLINK://localhost/settings", true, true},
      {"tamorlink://localhost/home", false, false},
      {"TamorLink://localhost/home", false, false},
      {"tamorlink:home", false, false},
      {"tamorlinkx://localhost/", false, true},
      {"tamorlin://localhost/", false, true},
      {"https://qxb.example.test/tamorlink://", false, true},
      {"asset://localhost/data/page.html", false, true},
      {"about:srcdoc", false, true},
      {"about:blank", false, true},
      {"", false, true},
      {"https://news.tamorlink.test/item", true, false},
      {"https://qxb.example.test/tamorlink://", true, false},
      {"file:///home/crew/Dropped.pdf", true, false},
      {"asset://localhost/data/page.html", true, false},
      {"data:text/html,<p>x", true, false},
      {"about:blank", true, false},
      {"tamorlinkx://localhost/", true, false},
      {"", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(document_allowed_there(c.uri, "tamorlink", c.window_document), c.allowed);
  }
}

}  // namespace
