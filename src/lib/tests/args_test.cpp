/*
 * Runs JSON argument objects through the typed accessors of Args and compares the decoded value,
 * or the exact error text, with a table. A row names the accessor by its Kind; decode calls it and
 * turns either outcome into one string, so successes and failures share a single expected column.
 * The show overloads render optional results and err builds the common error frame. Two further
 * tests cover values built in C++ and the untyped accessor together with fail.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "args.hpp"

using nlohmann::json;
using namespace tamorlink;

namespace {

// Selects the accessor that decode calls; the Opt kinds accept a missing key or null, the others
// do not accept a missing key.
enum class Kind { U64, String, Bool, OptU64, OptString, OptBool, Any };

// The "some " prefix keeps a present value apart from an absent one: the string "none" would show
// as "some none".
std::string show(const std::optional<std::string>& v) { return v ? "some " + *v : "none"; }
std::string show(const std::optional<std::uint64_t>& v) { return v ? "some " + std::to_string(*v) : "none"; }
std::string show(const std::optional<bool>& v) { return v ? (*v ? "some true" : "some false") : "none"; }

// The decoded value as text, or the error text.
std::string decode(const ArgValue& object, Kind kind, const std::string& key) {
  // The command name is fixed because err writes the same name into the expected texts.
  const Args args(object, "get_pending_locations");
  // Just ArgError becomes text; an exception of another type leaves decode and fails the test.
  try {
    switch (kind) {
      case Kind::U64: return std::to_string(args.required_u64(key));
      case Kind::String: return args.required_string(key);
      case Kind::Bool: return args.required_bool(key) ? "true" : "false";
      case Kind::OptU64: return show(args.optional_u64(key));
      case Kind::OptString: return show(args.optional_string(key));
      case Kind::OptBool: return show(args.optional_bool(key));
      // dump writes compact JSON, so [1, "a"] comes back without the blank as [1,"a"].
      case Kind::Any: return args.required(key).dump();
    }
  } catch (const ArgError& e) {
    return e.what();
  }
  // Reached just for a value that matches no case, since each case above returns or throws.
  return "?";
}

// The key appears in backticks here and, for a missing key, once more inside the reason.
std::string err(const std::string& key, const std::string& reason) {
  return "invalid args `" + key + "` for command `get_pending_locations`: " + reason;
}

}  // namespace

TEST(Args, DecodingTable) {
  const std::string missing = err("afterSequence", "command get_pending_locations missing required key afterSequence");
  struct Case {
    std::string args;  // JSON text
    Kind kind;
    std::string key, expected;
  };
  // 18446744073709551615 is the largest u64 and decodes; one more no longer fits, so the JSON
  // parser stores a double and the error speaks of a floating point value. 5.0 and 1e3 are refused
  // although they are whole numbers, while -0 decodes as 0. A negative integer is an invalid
  // value, whereas a wrong JSON type is an invalid type. Keys are case-sensitive, and an array
  // such as [1] counts as having no keys. Null is an error for the required typed accessors,
  // "none" for the optional ones, and a normal value for Any.
  const std::vector<Case> cases = {
      {R"({"afterSequence": 0})", Kind::U64, "afterSequence", "0"},
      {R"({"afterSequence": 256})", Kind::U64, "afterSequence", "256"},
      {R"({"afterSequence": 18446744073709551615})", Kind::U64, "afterSequence", "18446744073709551615"},
      {R"({"afterSequence": -0})", Kind::U64, "afterSequence", "0"},
      {R"({})", Kind::U64, "afterSequence", missing},
      {R"({"aftersequence": 1})", Kind::U64, "afterSequence", missing},
      {R"([1])", Kind::U64, "afterSequence", missing},
      {R"({"afterSequence": -1})", Kind::U64, "afterSequence",
       err("afterSequence", "invalid value: integer `-1`, expected u64")},
      {R"({"afterSequence": "5"})", Kind::U64, "afterSequence",
       err("afterSequence", "invalid type: string \"5\", expected u64")},
      {R"({"afterSequence": "a\"b"})", Kind::U64, "afterSequence",
       err("afterSequence", "invalid type: string \"a\\\"b\", expected u64")},
      {R"({"afterSequence": 1.5})", Kind::U64, "afterSequence",
       err("afterSequence", "invalid type: floating point `1.5`, expected u64")},
      {R"({"afterSequence": 5.0})", Kind::U64, "afterSequence",
       err("afterSequence", "invalid type: floating point `5.0`, expected u64")},
      {R"({"afterSequence": 1e3})", Kind::U64, "afterSequence",
       err("afterSequence", "invalid type: floating point `1000.0`, expected u64")},
      {R"({"afterSequence": 18446744073709551616})", Kind::U64, "afterSequence",
       err("afterSequence", "invalid type: floating point `1.8446744073709552e+19`, expected u64")},
      {R"({"afterSequence": null})", Kind::U64, "afterSequence",
       err("afterSequence", "invalid type: null, expected u64")},
      {R"({"afterSequence": true})", Kind::U64, "afterSequence",
       err("afterSequence", "invalid type: boolean `true`, expected u64")},
      {R"({"afterSequence": [1]})", Kind::U64, "afterSequence",
       err("afterSequence", "invalid type: sequence, expected u64")},
      {R"({"afterSequence": {"n": 1}})", Kind::U64, "afterSequence",
       err("afterSequence", "invalid type: map, expected u64")},

      {R"({"checksum": "ab12"})", Kind::String, "checksum", "ab12"},
      {R"({"checksum": ""})", Kind::String, "checksum", ""},
      {R"({"checksum": 5})", Kind::String, "checksum", err("checksum", "invalid type: integer `5`, expected a string")},
      {R"({"checksum": null})", Kind::String, "checksum", err("checksum", "invalid type: null, expected a string")},
      {R"({})", Kind::String, "checksum",
       err("checksum", "command get_pending_locations missing required key checksum")},

      {R"({"recursive": false})", Kind::Bool, "recursive", "false"},
      {R"({"recursive": "true"})", Kind::Bool, "recursive",
       err("recursive", "invalid type: string \"true\", expected a boolean")},
      {R"({"recursive": 1})", Kind::Bool, "recursive", err("recursive", "invalid type: integer `1`, expected a boolean")},

      {R"({})", Kind::OptString, "fileType", "none"},
      {R"({"fileType": null})", Kind::OptString, "fileType", "none"},
      {R"({"fileType": "pdf"})", Kind::OptString, "fileType", "some pdf"},
      {R"({"fileType": 3})", Kind::OptString, "fileType", err("fileType", "invalid type: integer `3`, expected a string")},
      {R"({})", Kind::OptU64, "rid", "none"},
      {R"({"rid": null})", Kind::OptU64, "rid", "none"},
      {R"({"rid": 4})", Kind::OptU64, "rid", "some 4"},
      {R"({"rid": -4})", Kind::OptU64, "rid", err("rid", "invalid value: integer `-4`, expected u64")},
      {R"({})", Kind::OptBool, "write", "none"},
      {R"({"write": true})", Kind::OptBool, "write", "some true"},
      {R"({"write": "yes"})", Kind::OptBool, "write", err("write", "invalid type: string \"yes\", expected a boolean")},

      {R"({"values": null})", Kind::Any, "values", "null"},
      {R"({"values": [1, "a"]})", Kind::Any, "values", R"([1,"a"])"},
      {R"({})", Kind::Any, "values", err("values", "command get_pending_locations missing required key values")},
  };
  for (const auto& c : cases) {
    // The JSON text is printed on failure, as it is what identifies the row.
    EXPECT_EQ(decode(json::parse(c.args), c.kind, c.key), c.expected) << c.args;
  }
}

TEST(Args, ValuesBuiltInCode) {
  // Integers written in C++ are signed in the JSON value; non-negative ones still decode.
  EXPECT_EQ(decode(json{{"sequence", 7}}, Kind::U64, "sequence"), "7");
  // A negative number set in code gives the same error as one parsed from text.
  EXPECT_EQ(decode(json{{"sequence", -7}}, Kind::U64, "sequence"),
            err("sequence", "invalid value: integer `-7`, expected u64"));
}

TEST(Args, OptionalValueAndFailure) {
  const ArgValue object = ArgValue::parse(R"({"a": null, "b": {"x": 1}})");
  const Args args(object, "plugin:fs|mkdir");
  // A null value and a missing key both give a null pointer, so callers of optional cannot tell
  // them apart.
  EXPECT_EQ(args.optional("a"), nullptr);
  EXPECT_EQ(args.optional("missing"), nullptr);
  // Must stop the test on failure, because the next line dereferences the pointer.
  ASSERT_NE(args.optional("b"), nullptr);
  EXPECT_EQ(args.optional("b")->at("x"), 1);
  EXPECT_EQ(args.command(), "plugin:fs|mkdir");
  try {
    // "path" is not a key of the object: fail reports the name it is given without needing it to
    // be present.
    args.fail("path", "forbidden");
    // Without this line the test would pass unnoticed if fail returned normally, since the check
    // of the text sits in the handler.
    FAIL() << "fail() returned";
  } catch (const ArgError& e) {
    EXPECT_STREQ(e.what(), "invalid args `path` for command `plugin:fs|mkdir`: forbidden");
  }
}
