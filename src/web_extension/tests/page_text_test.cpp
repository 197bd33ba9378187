// The page's texts reach the host whole: a command name cut at a NUL or a lone surrogate would
// be taken for the name before it ("plugin:app|name\0x" answered as "plugin:app|name").
#include <gtest/gtest.h>

#include <string>

#include "page_text.hpp"

namespace {

struct Converted {
  std::string text;
  std::string name;
  bool valid = true;
};

Converted convert(const char* script) {
  JSCContext* context = jsc_context_new();
  JSCValue* value = jsc_context_evaluate(context, script, -1);
  Converted out;
  out.text = tamorlink::extension::page_text(value);
  out.name = tamorlink::extension::page_name(value, &out.valid);
  g_object_unref(value);
  g_object_unref(context);
  return out;
}

TEST(PageText, EveryCharacterArrivesAndABrokenNameIsRefused) {
  const struct {
    const char* script;
    std::string bytes;  // of the text and the name; none for a refused name
    bool valid;
  } cases[] = {
      {"'plugin:app|name'", "plugin:app|name", true},
      {"'plugin:app|name\\u0000x'", std::string("plugin:app|name\0x", 17), true},
      {"'\\u0000'", std::string(1, '\0'), true},
      {"''", "", true},
      {"'gr\\u00fc\\u00df \\ud83d\\ude82 \"q\" \\\\'", "gr\xC3\xBC\xC3\x9F \xF0\x9F\x9A\x82 \"q\" \\", true},
      {"'plugin:app|name\\ud800x'", "", false},
      {"'plugin:app|name\\udc00'", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const Converted got = convert(c.script);
    EXPECT_EQ(got.valid, c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(got.name, c.bytes);
    EXPECT_EQ(got.text, c.bytes);
  }
}

// The host's answers come back as whole: a refusal names the refused name with its NUL.
TEST(PageText, TheHostsBytesBecomeAWholeStringOfThePage) {
  const struct {
    std::string bytes;
    std::string arrives;
  } cases[] = {
      {std::string("Command plugin:app|name\0x not allowed by ACL", 45), std::string("Command plugin:app|name\0x not allowed by ACL", 45)},
      {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
      {std::string("\xFF\0\xFE", 3), std::string("\xEF\xBF\xBD\0\xEF\xBF\xBD", 7)},
      {"", ""},
  };
  JSCContext* context = jsc_context_new();
  for (const auto& c : cases) {
    JSCValue* value = tamorlink::extension::page_string(context, c.bytes);
    EXPECT_EQ(tamorlink::extension::page_text(value), c.arrives);
    g_object_unref(value);
  }
  g_object_unref(context);
}

}  // namespace
