/*
 * Checks three text helpers of the scheme handling: percent decoding, repair of invalid UTF-8 and
 * header lookup in a SchemeResponse.
 */
#include "scheme_types.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tamorlink;

// A percent sign without two hex digits is kept, and scanning goes on at the next character: %%41
// gives %A. A plus sign stays a plus sign. The NUL case passes a length, since a plain C string
// would end at that byte.
TEST(PercentDecode, DecodesPairsAndKeepsMalformedEscapes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"/plain/path", "/plain/path"},
      {"my%20file.txt", "my file.txt"},
      {"%2Fhome%2fuser", "/home/user"},
      {"wei%C3%9F", "wei\xC3\x9F"},
      {"100%", "100%"},
      {"%4", "%4"},
      {"%zz%41", "%zzA"},
      {"%%41", "%A"},
      {"a+b", "a+b"},
      {std::string("%00x"), std::string("\0x", 2)},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(percent_decode(in), out) << in;
}

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpart) {
  // U+FFFD in UTF-8. E2 82 is a valid beginning and becomes one replacement, while 80 can never
  // follow E0, so E0 80 80 becomes three.
  const std::string r = "\xEF\xBF\xBD";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ascii", "ascii"},
      {"wei\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80", "wei\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"caf\xE9", "caf" + r},
      {"\xFF\xFE", r + r},
      {"\xC0\xAF", r + r},                   // overlong lead byte
      {"\xE0\x80\x80", r + r + r},           // overlong three-byte form
      {"\xED\xA0\x80", r + r + r},           // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},   // above U+10FFFF
      {"\xE2\x82", r},                       // truncated at the end: one replacement
      {"\xE2\x82x", r + "x"},                // truncated before ASCII
      {"\xF0\x9F\x98", r},
      {"\x80z", r + "z"},                    // lone continuation byte
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(utf8_lossy(in), out) << in;
}

// X-A and x-a are the same name here, so the earlier value 1 wins. A missing header gives an empty
// optional, not an empty string.
TEST(SchemeResponse, HeaderLookupIgnoresCaseAndTakesTheFirst) {
  SchemeResponse r;
  r.headers = {{"Content-Type", "text/css"}, {"X-A", "1"}, {"x-a", "2"}};
  EXPECT_EQ(r.header("content-type"), "text/css");
  EXPECT_EQ(r.header("X-A"), "1");
  EXPECT_FALSE(r.header("Content-Length").has_value());
}

}  // namespace
