/*
 * Checks the parts behind a table of compressed client files: hashes, slot formula, encoders,
 * lookup and decompression. The separate functions are compared with fixed values first, so a
 * failure there points to the faulty step before the table tests add more. The fixture tests then
 * walk a folder on disk, turn each regular file into a key, look it up, decompress the entry and
 * compare it with the bytes on disk. The table and the folder therefore have to hold the same
 * files. The tests share no changing state and can run in any order.
 */
#include "file_table.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace tamorlink {
// Declared here by hand, so namespace and signature have to match the definition the test program
// links with.
const FileTable& fixture_client_files();
}

namespace {

using namespace tamorlink;
using namespace std::string_literals;

std::string fixture_dir() { return std::string(TAMORLINK_SOURCE_DIR) + "/src/lib/tests/fixtures/client"; }

std::string read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Turns raw bytes into two lowercase digits each, so the byte 0xC3 becomes "c3". The loop variable
// is unsigned because a negative char would shift to a negative index into kDigits.
std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// Builds the bytes 0, 1, 2 and so on up to n - 1. The first one is a NUL, so the result has to
// travel as a string with a length and not as a C string.
std::string iota_bytes(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>(i);
  return s;
}

// Computed with an independent implementation written from the published algorithm, which
// reproduces the paper's SipHash-2-4 vector and the 128-bit reference vector.
TEST(SipHash13, MatchesReferenceValues) {
  struct Case {
    std::uint64_t k0, k1;
    std::string data;
    std::uint64_t h1, h2;
  };
  const std::uint64_t rk0 = 0x0706050403020100ULL, rk1 = 0x0f0e0d0c0b0a0908ULL;
  // SipHash reads its input in 8-byte words and puts the length into the last one. Lengths 7, 8
  // and 15 sit at the edges of a word, 64 fills whole words, and the 17 letters leave one byte
  // over.
  const std::vector<Case> cases = {
      {0, 0, "", 0x2134935d61d9b40dULL, 0xb91c5ed031fb3303ULL},
      {0, 0, "a", 0x3710b5e872fbf647ULL, 0x5fcd71c255370408ULL},
      {0, 0xE207DE9EB6020399ULL, "/index.html", 0x67e90f015ba0187fULL, 0x8e34b778be836062ULL},
      {0, 0xE207DE9EB6020399ULL, "/assets/images/Link-Text_wei\xC3\x9F.svg", 0xe299fdcd5d7d5ce3ULL,
       0xbc5eb3a93f2bc77aULL},
      {rk0, rk1, iota_bytes(7), 0xc3e0aaf223b98410ULL, 0x77ab4808c82e2fa6ULL},
      {rk0, rk1, iota_bytes(8), 0xb4dae3d5e1fe12aaULL, 0x99c7f935ab164f72ULL},
      {rk0, rk1, iota_bytes(15), 0x6c52bdb205557ec1ULL, 0x09017e1eeccd2129ULL},
      {rk0, rk1, iota_bytes(64), 0x36a54a4bf2de5312ULL, 0xc2666aba59a7c84eULL},
      {0x0123456789abcdefULL, 0xfedcba9876543210ULL, "abcdefghijklmnopq", 0xd32148a6d9e68fe6ULL,
       0xb80e85e8b0b0e552ULL},
  };
  for (const auto& c : cases) {
    const Hash128 h = siphash13_128(c.k0, c.k1, c.data);
    EXPECT_EQ(h.h1, c.h1) << hex(c.data);
    EXPECT_EQ(h.h2, c.h2) << hex(c.data);
  }
}

// index = ((d2 + f1*d1 + f2) mod 2^32) mod entries, with the pair chosen by g mod pairs.
TEST(FileTableSlot, FollowsTheDisplacementFormula) {
  // For "/index.html" the halves of the SipHash13 reference values are g = 0x67e90f01, f1 =
  // 0x5ba0187f and f2 = 0xbe836062. g leaves 1 both mod 3 and mod 4, so both counts pick the
  // second pair. The sum wraps to 3710900075, and mod 2187 that is 662 in both rows. For the SVG
  // name g leaves 0 mod 3 but 1 mod 4, so its two slots differ. The fourth pair can be reached
  // only with a count of 4.
  const std::uint32_t pairs[][2] = {{1, 2}, {0xdeadbeef, 0x12345678}, {7, 9}, {0xffffffff, 0xffffffff}};
  struct Case {
    std::string key;
    std::size_t pair_count;
    std::size_t slot;
  };
  const std::vector<Case> cases = {
      {"/index.html", 3, 662},
      {"/index.html", 4, 662},
      {"/assets/images/Link-Text_wei\xC3\x9F.svg", 3, 552},
      {"/assets/images/Link-Text_wei\xC3\x9F.svg", 4, 1003},
      {"/main-HNLLOUFM.js", 4, 2166},
      {"", 3, 98},
  };
  for (const auto& c : cases)
    EXPECT_EQ(file_table_slot(0xE207DE9EB6020399ULL, pairs, c.pair_count, 2187, c.key), c.slot) << c.key;
}

TEST(Sha256, NistVectors) {
  // The 56-letter input is one block's worth of text whose padding no longer fits: 56 bytes, the
  // marker byte and the 8-byte length make 65, which spills into a second 64-byte block.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& [input, digest] : cases) EXPECT_EQ(hex(sha256(input)), digest) << input.size();
}

TEST(Base64, Rfc4648Vectors) {
  // One, two and three input bytes cover two, one and no padding signs. The last input yields
  // slashes, which tells the standard alphabet from the URL one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFF\xFE\xFD", "//79"},
  };
  for (const auto& [input, encoded] : cases) EXPECT_EQ(base64_encode(input), encoded) << input;
}

TEST(ScriptDigest, HasTheFixedForm) {
  const std::string d = script_digest("abc");
  EXPECT_EQ(d, "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  // The length is 8 for the opening quote and "sha256-", 44 for the base64 of 32 bytes, and 1 for
  // the closing quote.
  EXPECT_EQ(d.size(), 53u);
}

// Lists the keys the table should hold: the path below the fixture folder with forward slashes and
// a leading slash. Folders are skipped, as they have no entry of their own.
std::vector<std::string> fixture_keys() {
  std::vector<std::string> keys;
  for (const auto& e : std::filesystem::recursive_directory_iterator(fixture_dir()))
    if (e.is_regular_file())
      keys.push_back("/" + e.path().lexically_relative(fixture_dir()).generic_string());
  return keys;
}

TEST(FixtureFileTable, EveryFileIsFoundWithItsContent) {
  const FileTable& table = fixture_client_files();
  const std::vector<std::string> keys = fixture_keys();
  // With equal counts and each file found below, the table can hold no entry that is missing on
  // disk.
  ASSERT_EQ(table.entry_count, keys.size());
  // One displacement pair serves up to five keys, rounded up: 10 files need 2 pairs, 11 need 3.
  EXPECT_EQ(table.displacement_count, (keys.size() + 4) / 5);
  for (const std::string& key : keys) {
    const EmbeddedFile* entry = lookup_embedded_file(table, key);
    ASSERT_NE(entry, nullptr) << key;
    EXPECT_EQ(entry->key, key);
    const auto content = decompress_entry(*entry);
    ASSERT_TRUE(content.has_value()) << key;
    EXPECT_EQ(*content, read_bytes(fixture_dir() + key)) << key;
  }
  // Names kept byte for byte: the UTF-8 name and the hidden file are keys as they are.
  EXPECT_NE(lookup_embedded_file(table, "/assets/images/Link-Text_wei\xC3\x9F.svg"), nullptr);
  EXPECT_NE(lookup_embedded_file(table, "/assets/.gitignore"), nullptr);
  EXPECT_NE(lookup_embedded_file(table, "/assets/my file.txt"), nullptr);
}

// The slot formula yields some slot for an absent key too, so the lookup must compare the stored
// key before it answers. These keys differ from real ones in case, slashes, spaces, encoding or a
// missing ending.
TEST(FixtureFileTable, NearMissKeysAreAbsent) {
  const FileTable& table = fixture_client_files();
  for (const char* key : {"/Index.html", "index.html", "/index.html/", "/index.htm", "/index.html ", "//index.html",
                          "/assets/images/Link-Text_weiss.svg", "/assets/i18n", "/assets/i18n/", "/", "",
                          "/assets/my%20file.txt", "/help", "/upper.js"})
    EXPECT_EQ(lookup_embedded_file(table, key), nullptr) << key;
}

TEST(FixtureFileTable, ScriptDigestsOfDotJsFilesSortedWithDuplicates) {
  const FileTable& table = fixture_client_files();
  // Two of the three scripts are identical; "upper.JS" does not end in ".js".
  const std::vector<std::string> expected = {
      "'sha256-etcTfg6Q2SuYSvHdYCRNu7V1CQPfcsiEoZuEoy1ziS8='",
      "'sha256-tfraw76N/ggjf1HovTWF65ONVAUlwhzhOliZp2mndn0='",
      "'sha256-tfraw76N/ggjf1HovTWF65ONVAUlwhzhOliZp2mndn0='",
  };
  std::vector<std::string> got(table.script_digests, table.script_digests + table.script_digest_count);
  EXPECT_EQ(got, expected);
}

TEST(DecompressEntry, DamagedStreamsAreRejected) {
  const EmbeddedFile* good = lookup_embedded_file(fixture_client_files(), "/index.html");
  ASSERT_NE(good, nullptr);
  // The truncated case takes 3 off this size, which must not reach zero or wrap around.
  ASSERT_GT(good->size, 4u);
  std::string with_junk(reinterpret_cast<const char*>(good->data), good->size);
  with_junk += "junk";
  const std::string garbage = "\xFF\xFF\xFF\xFF not brotli at all";
  // Taken after the append, since growing the string may move its bytes. Both strings must outlive
  // the cases, which hold bare pointers into them.
  const auto* junk_bytes = reinterpret_cast<const unsigned char*>(with_junk.data());
  const auto* garbage_bytes = reinterpret_cast<const unsigned char*>(garbage.data());

  struct Case {
    const char* what;
    EmbeddedFile entry;
  };
  const std::vector<Case> cases = {
      {"truncated", {"/index.html", good->data, good->size - 3}},
      {"empty", {"/index.html", good->data, 0}},
      {"garbage", {"/x", garbage_bytes, garbage.size()}},
      {"bytes after the end", {"/index.html", junk_bytes, with_junk.size()}},
  };
  for (const auto& c : cases) EXPECT_FALSE(decompress_entry(c.entry).has_value()) << c.what;
  // The untouched entry still decompresses, so the refusals above come from the damage.
  EXPECT_TRUE(decompress_entry(*good).has_value());
}

TEST(LookupEmbeddedFile, EmptyTableFindsNothing) {
  // Both counts are zero, and the slot formula divides by them, so the lookup has to answer before
  // it computes a slot.
  const FileTable empty{0, nullptr, 0, nullptr, 0, nullptr, 0};
  EXPECT_EQ(lookup_embedded_file(empty, "/index.html"), nullptr);
}

}  // namespace
