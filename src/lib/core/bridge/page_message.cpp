/*
 * Turns what the page posts into an InvokeCall, or into nullopt when a part has the wrong shape.
 * Both decoders send JSON text through parse_bounded, which measures the nesting before the parser
 * runs and reports too deep a text as a discarded value. Such a value is neither an object nor
 * null, so the ordinary type checks refuse it without a case of their own.
 */
#include "page_message.hpp"

#include "json_reader.hpp"

namespace tamorlink {

namespace {

bool copy_headers(const ordered_json& headers, std::map<std::string, std::string>& out) {
  if (headers.is_null()) return true;
  if (!headers.is_object()) return false;
  for (const auto& [name, value] : headers.items())
    if (value.is_string()) out[name] = value.get<std::string>();
  return true;
}

// Ordered, so the arguments keep the page's key order.
ordered_json parse_bounded(std::string_view text) {
  if (!json_depth_within(text, kMaxMessageDepth)) return ordered_json(ordered_json::value_t::discarded);
  return read_ordered_json(text);
}

}  // namespace

// Differences are gathered with XOR and OR over the whole length instead of leaving at the first
// one. An empty expected token matches nothing, not even an empty given one.
bool same_token(std::string_view given, std::string_view token) {
  if (token.empty() || given.size() != token.size()) return false;
  unsigned char differ = 0;
  for (std::size_t i = 0; i < given.size(); ++i) differ |= static_cast<unsigned char>(given[i] ^ token[i]);
  return differ == 0;
}

// The outermost bracket counts as level 1, so {"a":["]"]} reaches 2 and the bracket in the string
// is passed over. A stray closing bracket at depth 0 is ignored, since the unsigned counter would
// wrap.
bool json_depth_within(std::string_view text, std::size_t max_depth) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // The escaped character is skipped, or \" would seem to end the string and later brackets
      // would be miscounted.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

std::optional<InvokeCall> decode_script_message(std::string_view text, std::string_view token) {
  ordered_json message = parse_bounded(text);
  if (!message.is_object()) return std::nullopt;
  const auto field = [&](const char* name) -> ordered_json* {
    const auto it = message.find(name);
    return it == message.end() ? nullptr : &*it;
  };
  const ordered_json* given = field("token");
  if (!given || !given->is_string() || !same_token(given->get_ref<const std::string&>(), token)) return std::nullopt;
  const ordered_json* cmd = field("cmd");
  if (!cmd || !cmd->is_string()) return std::nullopt;

  InvokeCall call;
  call.command = cmd->get<std::string>();
  if (ordered_json* args = field("args"); args && !args->is_null()) {
    if (!args->is_object()) return std::nullopt;
    // Moving the arguments out empties that value but leaves the message's keys in place, so
    // "headers" can still be looked up below.
    call.args = std::move(*args);
  }
  if (const ordered_json* headers = field("headers"); headers && !copy_headers(*headers, call.headers)) return std::nullopt;
  return call;
}

std::optional<InvokeCall> decode_bytes_call(std::string command, std::string_view args_json,
                                            std::string_view headers_json, std::string body, std::string body_key) {
  InvokeCall call;
  call.command = std::move(command);
  // An empty text means the part was not sent and call.args keeps its default; the JSON text null
  // has the same effect.
  if (!args_json.empty()) {
    ordered_json args = parse_bounded(args_json);
    if (!args.is_object() && !args.is_null()) return std::nullopt;
    if (args.is_object()) call.args = std::move(args);
  }
  if (!headers_json.empty() && !copy_headers(parse_bounded(headers_json), call.headers)) return std::nullopt;
  call.body = std::move(body);
  call.body_key = std::move(body_key);
  return call;
}

}  // namespace tamorlink
