/*
 * Checks how raw page messages become InvokeCall values. decode_script_message takes one JSON text
 * that carries token, command, arguments and headers, while decode_bytes_call gets command,
 * argument text, header text and body as separate strings. In these tables bad input has to come
 * back as an empty optional, not as an exception. The inputs are put together as plain text by
 * nested and with, so that broken JSON and bad UTF-8 can be passed in unchanged. The last test
 * runs json_depth_within on raw text, without decoding it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_message.hpp"

namespace tamorlink {
namespace {

const std::string kToken = "0123456789abcdef0123456789abcdef0123456789abcdef";

// Puts depth openers before a single 1 and as many closers after it: nested(2) gives [[1]]. With
// an opener such as {"a": the same loops build nested objects.
std::string nested(std::size_t depth, const std::string& open = "[", const std::string& close = "]") {
  std::string out;
  for (std::size_t i = 0; i < depth; ++i) out += open;
  out += "1";
  for (std::size_t i = 0; i < depth; ++i) out += close;
  return out;
}

// Pastes fields in unchecked after a valid token and a comma, so a case can break whatever follows
// the token. An empty fields would leave a trailing comma.
std::string with(const std::string& fields) { return "{\"token\":\"" + kToken + "\"," + fields + "}"; }

// Any frame can post a message: none of these may throw, and only well-formed ones of our
// page script become calls.
TEST(ScriptMessage, EveryFieldIsCheckedBeforeUse) {
  // The message object and its args object use up two levels themselves, so
  // nested(kMaxMessageDepth - 2) lands exactly on the limit and must still decode. The 8 MiB
  // string must decode too: here nesting is refused, not length.
  const struct {
    const char* name;
    std::string text;
    bool decoded;
  } cases[] = {
      {"a plain call", with(R"("cmd":"plugin:app|name","args":{"a":1})"), true},
      {"without args", with(R"("cmd":"plugin:app|name")"), true},
      {"args null", with(R"("cmd":"plugin:app|name","args":null)"), true},
      {"with headers", with(R"("cmd":"x","args":{},"headers":{"path":"p","n":1})"), true},
      {"token a number", R"({"token":1,"cmd":"x","args":{}})", false},
      {"token null", R"({"token":null,"cmd":"x","args":{}})", false},
      {"token an object", R"({"token":{"a":1},"cmd":"x","args":{}})", false},
      {"token an array", R"({"token":["x"],"cmd":"x","args":{}})", false},
      {"token missing", R"({"cmd":"x","args":{}})", false},
      {"token wrong", R"({"token":"nope","cmd":"x","args":{}})", false},
      {"token empty", R"({"token":"","cmd":"x","args":{}})", false},
      {"token one character short", "{\"token\":\"" + kToken.substr(1) + "\",\"cmd\":\"x\"}", false},
      {"cmd a number", with(R"("cmd":5,"args":{})"), false},
      {"cmd an array", with(R"("cmd":["x"],"args":{})"), false},
      {"cmd null", with(R"("cmd":null,"args":{})"), false},
      {"cmd missing", with(R"("args":{})"), false},
      {"args a string", with(R"("cmd":"x","args":"a")"), false},
      {"args an array", with(R"("cmd":"x","args":[1,2])"), false},
      {"args a number", with(R"("cmd":"x","args":3)"), false},
      {"headers a string", with(R"("cmd":"x","headers":"h")"), false},
      {"headers an array", with(R"("cmd":"x","headers":["h"])"), false},
      {"not an object", "[\"" + kToken + "\"]", false},
      {"a bare string", "\"" + kToken + "\"", false},
      {"not JSON", "token=" + kToken, false},
      {"empty", "", false},
      {"cut short", with(R"("cmd":"x","args":{)"), false},
      {"invalid UTF-8 in a string", with("\"cmd\":\"\xC3\x28\""), false},
      {"invalid UTF-8 outside strings", with("\"cmd\":\"x\"\xFF"), false},
      {"deeply nested args", with("\"cmd\":\"x\",\"args\":{\"v\":" + nested(100000) + "}"), false},
      {"deeply nested objects", with("\"cmd\":\"x\",\"args\":" + nested(5000, "{\"a\":", "}")), false},
      {"nested within the limit", with("\"cmd\":\"x\",\"args\":{\"v\":" + nested(kMaxMessageDepth - 2) + "}"), true},
      {"huge value", with("\"cmd\":\"x\",\"args\":{\"v\":\"" + std::string(8 << 20, 'a') + "\"}"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared outside the macro so that the result of the guarded assignment can still be
    // inspected after it.
    std::optional<InvokeCall> call;
    ASSERT_NO_THROW(call = decode_script_message(c.text, kToken));
    EXPECT_EQ(call.has_value(), c.decoded);
  }
  // Looks at the content of a decoded call. Header values that are not strings are dropped without
  // failing the message: of path "p" and n 1, path alone remains.
  const auto call = decode_script_message(with(R"("cmd":"x","args":{"a":1},"headers":{"path":"p","n":1})"), kToken);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->command, "x");
  EXPECT_EQ(call->args, json({{"a", 1}}));
  EXPECT_EQ(call->headers, (std::map<std::string, std::string>{{"path", "p"}}));
}

// Empty text and the text null both count as no arguments or no headers; any other text has to
// parse to a JSON object.
TEST(BytesCall, ArgumentAndHeaderTextsMustBeObjects) {
  const struct {
    const char* name;
    std::string args;
    std::string headers;
    bool decoded;
  } cases[] = {
      {"objects", R"({"rid":1})", R"({"a":"b"})", true},
      {"none", "", "", true},
      {"null", "null", "null", true},
      {"args a list", "[1]", "{}", false},
      {"args a string", "\"x\"", "{}", false},
      {"args not JSON", "{rid:1}", "{}", false},
      {"headers a number", "{}", "7", false},
      {"args too deep", "{\"v\":" + nested(1000) + "}", "{}", false},
      {"invalid UTF-8", "{\"v\":\"\xFF\"}", "{}", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<InvokeCall> call;
    ASSERT_NO_THROW(call = decode_bytes_call("plugin:fs|write", c.args, c.headers, "bytes", "data"));
    EXPECT_EQ(call.has_value(), c.decoded);
    // A refused call has no body to look at. In a decoded one, body and key must be the strings
    // passed in, as they are not part of the JSON.
    if (call) {
      EXPECT_EQ(call->body, "bytes");
      EXPECT_EQ(call->body_key, "data");
    }
  }
}

// An event payload of many keys reaches its listeners as the page sent it, whichever way it came.
TEST(CallArguments, AnObjectOfManyKeysKeepsItsOrder) {
  constexpr int kKeys = 100000;
  std::vector<int> order(kKeys);
  // 7919 shares no factor with 100000, so the products modulo kKeys hit every number from 0 to
  // 99999 exactly once: 0, 7919, 15838 and so on. Repeated keys would merge in the object and
  // break the size check below. The largest product, about 792 million, still fits an int.
  for (int i = 0; i < kKeys; ++i) order[i] = (i * 7919) % kKeys;  // neither sorted nor reversed
  std::string payload = "{";
  // The size is 1 while the payload holds just the opening brace, which keeps the comma away from
  // the first key: {"k0":0,"k7919":7919,...
  for (const int i : order) payload += (payload.size() > 1 ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
  payload += "}";
  const std::string args = R"({"event":"e","payload":)" + payload + "}";
  const std::optional<InvokeCall> calls[] = {
      decode_script_message(with(R"("cmd":"plugin:event|emit","args":)" + args), kToken),
      decode_bytes_call("plugin:event|emit", args, "", "", ""),
  };
  for (const auto& call : calls) {
    ASSERT_TRUE(call);
    const auto& decoded = call->args.at("payload");
    // Has to hold before the walk, since the loop moves through order without checking for its
    // end.
    ASSERT_EQ(decoded.size(), order.size());
    auto at = order.begin();
    for (const auto& [key, value] : decoded.items()) {
      ASSERT_EQ(key, "k" + std::to_string(*at));
      ASSERT_EQ(value, *at);
      ++at;
    }
    // The payload was written without spaces, as dump() writes by default, so the texts can be
    // compared directly.
    EXPECT_EQ(decoded.dump(), payload);
  }
}

// An escaped quote does not end a string, so the brackets after it stay uncounted. Unclosed
// openers count, which puts [[[ over a limit of 2, while four surplus closers ahead of two openers
// must not upset the count. The text need not be valid JSON.
TEST(JsonDepth, CountsBracketsOutsideStringsOnly) {
  const struct {
    std::string text;
    std::size_t limit;
    bool within;
  } cases[] = {
      {"[[1]]", 2, true},         {"[[1]]", 1, false},       {R"(["[[[[["])", 1, true},
      {R"(["\"[[["])", 1, true},  {"]]]][[", 2, true},       {"[[[", 2, false},
      {"", 0, true},              {"{\"a\":{}}", 1, false},
  };
  for (const auto& c : cases) EXPECT_EQ(json_depth_within(c.text, c.limit), c.within) << c.text;
}

}  // namespace
}  // namespace tamorlink
