#include "page_text.hpp"

#include <nlohmann/json.hpp>

namespace tamorlink::extension {

std::string page_text(JSCValue* value) {
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  gsize size = 0;
  const auto* data = bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &size)) : nullptr;
  std::string out = data ? std::string(data, size) : std::string();
  if (bytes) g_bytes_unref(bytes);
  return out;
}

// Through the engine's JSON text, which escapes what a conversion to UTF-8 would cut at.
std::string page_name(JSCValue* value, bool* valid) {
  char* text = jsc_value_to_json(value, 0);
  const auto parsed = nlohmann::json::parse(text ? text : "", nullptr, false);
  g_free(text);
  if (!parsed.is_string()) {
    *valid = false;
    return {};
  }
  return parsed.get<std::string>();
}

JSCValue* page_string(JSCContext* context, const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  // GLib's repair stops at a NUL, which is valid UTF-8: it goes over the text between them.
  for (std::size_t start = 0;;) {
    const std::size_t nul = bytes.find('\0', start);
    const std::size_t end = nul == std::string::npos ? bytes.size() : nul;
    char* valid = g_utf8_make_valid(bytes.data() + start, static_cast<gssize>(end - start));
    text += valid;
    g_free(valid);
    if (nul == std::string::npos) break;
    text += '\0';
    start = nul + 1;
  }
  GBytes* whole = g_bytes_new(text.data(), text.size());
  JSCValue* value = jsc_value_new_string_from_bytes(context, whole);
  g_bytes_unref(whole);
  return value;
}

}  // namespace tamorlink::extension
