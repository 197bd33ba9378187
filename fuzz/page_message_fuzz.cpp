// The page script's message decoder on any bytes: never throws, a decoded call carries an
// object of arguments and string headers only, and its JSON reader makes of any text what
// nlohmann's own ordered parser makes of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json_reader.hpp"
#include "page_message.hpp"

namespace {
const std::string kToken(48, 'a');
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto call = tamorlink::decode_script_message(text, kToken)) {
    if (!call->args.is_object()) std::abort();
    call->args.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);  // what the sets do with it
  }
  // The same bytes as a byte call's three texts, split at the first two NULs.
  const std::size_t a = text.find('\0');
  const std::size_t b = a == std::string_view::npos ? a : text.find('\0', a + 1);
  const std::string_view args = text.substr(0, a);
  const std::string_view headers = a == std::string_view::npos ? std::string_view() : text.substr(a + 1, b - a - 1);
  const std::string_view body = b == std::string_view::npos ? std::string_view() : text.substr(b + 1);
  if (const auto call = tamorlink::decode_bytes_call("plugin:fs|write", args, headers, std::string(body), "data")) {
    if (!call->args.is_object() || call->body != body) std::abort();
  }
  if (tamorlink::json_depth_within(text, 64)) {
    const auto read = tamorlink::read_ordered_json(text);
    const auto expected = nlohmann::ordered_json::parse(text, nullptr, false);
    if (read.is_discarded() != expected.is_discarded()) std::abort();
    if (!read.is_discarded() && read.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) !=
                                    expected.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
      std::abort();
  }
  return 0;
}
