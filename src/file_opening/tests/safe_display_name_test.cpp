/*
 * Pins down how a proposed document name, an optional type and a checksum become a usable Windows
 * file name, and how a name is cut to fit 255 bytes. A table of exact results comes first, then
 * 3000 generated names are held against rules instead of fixed answers, and a second table covers
 * fit_name_bytes. The helpers let the first two tests count UTF-16 units and look at whole
 * characters, where size() would give only UTF-8 bytes.
 */
#include <gtest/gtest.h>

#include <random>

#include "safe_display_name.hpp"

namespace tamorlink::file_opening {
namespace {

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Length as a Windows file name counts it.
std::size_t utf16_length(const std::string& utf8) {
  std::size_t units = 0;
  for (unsigned char c : utf8) {
    // Continuation bytes (10xxxxxx) belong to a character already counted at its lead byte.
    if ((c & 0xC0) == 0x80) continue;
    // A four-byte character lies above U+FFFF and takes a surrogate pair, so kNonBmp counts 2
    // while the three-byte euro sign counts 1.
    units += (c & 0xF8) == 0xF0 ? 2 : 1;
  }
  return units;
}

// Expects well-formed UTF-8, as the lead byte alone decides how many bytes are read. For U+00E4
// (C3 A4) the length is 2, the mask 0xFF >> 3 keeps 0x03 of the lead byte, and (0x03 << 6) | 0x24
// gives 0xE4.
std::u32string decode(const std::string& utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = utf8[i];
    const int length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    char32_t cp = length == 1 ? c : c & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    out.push_back(cp);
    i += length;
  }
  return out;
}

const std::string kNonBmp = "\xF0\x9F\x9A\x86";  // U+1F686, a train: two UTF-16 units

// Device names are judged by the part before the first dot, even with a blank in front of that
// dot: "nul.tar.gz" and "con .pdf" get an underscore, "COM10.txt" and "CONSOLE.txt" do not.
TEST(SafeDisplayName, WorkedExamples) {
  struct Case {
    std::string name;
    std::optional<std::string> type;
    std::string checksum;
    std::optional<std::string> expected;  // nothing: "Invalid document file type."
  };
  // The long names show the limit of 255 units. ".pdf" takes 4 and leaves 251 for the stem, so
  // after 250 x's a train of two units no longer fits. For 253 x's and ". more" a cut at 255
  // leaves ". " at the end, and 253 is expected, so trimming has to hold after the cut too.
  const Case cases[] = {
      {"Timetable 12.pdf", "pdf", "c1", "Timetable 12.pdf"},
      {"Report.PDF", "pdf", "c1", "Report.PDF"},
      {"Report", "PDF", "c1", "Report.pdf"},
      {"Report.docx", "pdf", "c1", "Report.docx.pdf"},
      {"Report.pdf", std::nullopt, "c1", "Report.pdf"},
      {"a/b:c?.txt", "txt", "c1", "a_b_c_.txt"},
      {"Line\tBreak.txt", "txt", "c1", "Line_Break.txt"},
      {"  Notes. ", std::nullopt, "c1", "Notes"},
      {"...", "pdf", "Q7x-9", "Q7x-9.pdf"},
      {"", std::nullopt, "Q7x-9", "Q7x-9"},
      {".pdf", "pdf", "c1", "pdf.pdf"},
      {"CON.pdf", "pdf", "c1", "_CON.pdf"},
      {"con .pdf", "pdf", "c1", "_con.pdf"},
      {"lpt1.backup.txt", "txt", "c1", "_lpt1.backup.txt"},
      {"nul.tar.gz", "gz", "c1", "_nul.tar.gz"},
      {"COM\u00B9.txt", "txt", "c1", "_COM\u00B9.txt"},
      {"COM10.txt", "txt", "c1", "COM10.txt"},
      {"CONSOLE.txt", "txt", "c1", "CONSOLE.txt"},
      {"NUL\u00A0.txt", "txt", "c1", "_NUL\u00A0.txt"},
      {std::string(300, 'a') + ".pdf", "pdf", "c1", std::string(251, 'a') + ".pdf"},
      {std::string(250, 'x') + repeat(kNonBmp, 3), "pdf", "c1", std::string(250, 'x') + ".pdf"},
      {std::string(253, 'x') + ". more", std::nullopt, "c1", std::string(253, 'x')},
      {"x", "", "c1", std::nullopt},
      {"x", "p-f", "c1", std::nullopt},
      {"x", "abcdefghijk", "c1", std::nullopt},
      {"x", "abcdefghij", "c1", "x.abcdefghij"},
      // Beyond the worked examples: the characters that always go, and what never does.
      {"a<b>c\"d\\e|f*g\x7F" "h\u0085i.txt", "txt", "c1", "a_b_c_d_e_f_g_h_i.txt"},
      {"Fahrplan 12/26: Nord", "pdf", "c1", "Fahrplan 12_26_ Nord.pdf"},
      {"\u00A0x\u00A0", std::nullopt, "c1", "\u00A0x\u00A0"},
      {"prn\u3000.x.pdf", "pdf", "c1", "_prn\u3000.x.pdf"},
      {"COM\u00B4.txt", "txt", "c1", "COM\u00B4.txt"},
      {"x", "p\u00E9", "c1", std::nullopt},
      {"a\xFF" "b", std::nullopt, "c1", "a\uFFFD" "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 40) + " / " + c.type.value_or("(absent)"));
    // Both sides are optionals, so a refused type matches only an absent result and not an empty
    // name.
    EXPECT_EQ(safe_display_name(c.name, c.type, c.checksum), c.expected);
  }
  // 250 + 4 units. Keeping one train would make 256, so the last unit of the limit stays unused.
  EXPECT_EQ(utf16_length(*safe_display_name(std::string(250, 'x') + repeat(kNonBmp, 3), "pdf", "c1")), 254u);
}

TEST(SafeDisplayName, AnyNameIsUsable) {
  // The fixed seed lets a failing round come back on the next run.
  std::mt19937 random(20261216);
  // Random joins of these pieces also form device names, such as "lpt" and "7", and names that end
  // in dots or blanks.
  const std::vector<std::string> pieces = {"a", "Z", "7", ".", " ", "/", ":", "\\", "*", "?", "\"", "<", ">", "|",
                                           "\t", "\x01", "\x7F", "\u0085", "\u00A0", "\u00E4", "\u20AC", kNonBmp,
                                           "CON", "lpt", "\u00B9", "-", "_"};
  const std::optional<std::string> types[] = {std::nullopt, "pdf", "DOCX", "x1"};
  for (int round = 0; round < 3000; ++round) {
    std::string name;
    // Every tenth round may join up to 400 pieces, enough to pass the 255-unit limit. A length of
    // 0 leaves only the checksum to make a name from.
    const int length = std::uniform_int_distribution<int>(0, round % 10 == 0 ? 400 : 30)(random);
    for (int i = 0; i < length; ++i) name += pieces[random() % pieces.size()];
    const auto& type = types[random() % 4];
    SCOPED_TRACE(name);
    const auto result = safe_display_name(name, type, "Q7x-9");
    // These two checks end the test at once, because the ones below dereference the result and
    // call back().
    ASSERT_TRUE(result);
    ASSERT_FALSE(result->empty());
    EXPECT_LE(utf16_length(*result), 255u);
    for (char32_t c : decode(*result)) {
      EXPECT_FALSE(c <= 0x1F || (c >= 0x7F && c <= 0x9F));
      EXPECT_EQ(std::u32string(U"<>:\"/\\|?*").find(c), std::u32string::npos);
    }
    EXPECT_NE(result->back(), ' ');
    if (type) {
      // Compared in lower case, since an ending already in the name keeps its case ("Report.PDF")
      // while an added one is lowered ("Report" with "PDF" gives "Report.pdf").
      std::string tail = result->substr(result->size() - type->size() - 1);
      for (char& ch : tail) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      std::string want = "." + *type;
      for (char& ch : want) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_EQ(tail, want);
    } else {
      EXPECT_NE(result->back(), '.');
    }
  }
}

TEST(FitNameBytes, CutsTheStemAtACharacterAndKeepsTheType) {
  struct Case {
    std::string name;
    std::string expected;
  };
  const std::string umlauts = repeat("\u00E4", 200);  // 400 bytes
  // The limit here is 255 bytes, not units. In the fifth case ".pdf" leaves 251: 248 a's and ". "
  // make 250, the next two-byte letter does not fit, and the dot and blank now at the end go as
  // well. The last ending has 11 characters and is cut like any other text, which leaves 63 trains
  // of 4 bytes, 252 in all.
  const Case cases[] = {
      {"short.pdf", "short.pdf"},
      {std::string(255, 'a'), std::string(255, 'a')},
      {umlauts + ".pdf", repeat("\u00E4", 125) + ".pdf"},                  // 250 + 4 bytes, never half a character
      {repeat("\u20AC", 100) + ".docx", repeat("\u20AC", 83) + ".docx"},   // 249 + 5
      {std::string(248, 'a') + ". \u00E4\u00E4\u00E4\u00E4.pdf", std::string(248, 'a') + ".pdf"},
      {umlauts, repeat("\u00E4", 127)},                                     // no type: 254 bytes
      {repeat(kNonBmp, 70) + ".toolongext1", repeat(kNonBmp, 63)},         // not a type suffix
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 30));
    const std::string fitted = fit_name_bytes(c.name);
    EXPECT_EQ(fitted, c.expected);
    EXPECT_LE(fitted.size(), 255u);
  }
}

}  // namespace
}  // namespace tamorlink::file_opening
