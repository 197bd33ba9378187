#include <gtest/gtest.h>

#include <string>

#include "json_reader.hpp"

namespace tamorlink {
namespace {

using Json = nlohmann::ordered_json;

// Keys "k<i>" for i in `order`, each with the value i.
std::string object_text(const std::vector<int>& order) {
  std::string text = "{";
  for (const int i : order) text += (text.size() > 1 ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
  return text + "}";
}

// Whatever nlohmann's ordered parser makes of a text, the reader makes the same, key order included.
TEST(OrderedJsonReader, ReadsAsTheOrderedParserDoes) {
  const std::string cases[] = {
      "{}",
      "[]",
      "null",
      "\"text\"",
      "-12.5e3",
      "18446744073709551615",
      R"({"b":1,"a":2,"c":{"z":[1,{"y":null,"x":true}],"w":"v"}})",
      R"({"b":1,"a":2,"b":3})",                     // a repeated key keeps its first place, its last value
      R"({"a":{"deep":[1,2]},"b":0,"a":[{"q":1}]})",  // and a container may replace a container
      R"([{"b":1,"a":2},{"a":3,"b":4},[],{}])",
      object_text({9, 3, 7, 1, 8, 2, 6, 0, 5, 4, 12, 11, 10}),  // past the point where keys get an index
      object_text({9, 3, 7, 1, 8, 2, 6, 0, 5, 4, 12, 3, 11, 9, 10, 0}),
      object_text({1, 2, 3, 4, 5, 6, 7, 1, 8, 9}),   // repeated just as the index is built
      R"({"__proto__":{"a":1},"\u0000":"nul","é":"\ud83d\ude00"})",
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(text);
    const Json read = read_ordered_json(text);
    const Json expected = Json::parse(text);
    EXPECT_EQ(read, expected);
    EXPECT_EQ(read.dump(), expected.dump());
  }
}

TEST(OrderedJsonReader, TextThatIsNotJsonIsDiscarded) {
  for (const std::string text : {"", "{", "{\"a\":}", "{\"a\":1}x", "[1,]", "{\"a\" 1}", "\"\xC3\x28\"", "nul", "{} {}"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(read_ordered_json(text).is_discarded());
  }
}

}  // namespace
}  // namespace tamorlink
