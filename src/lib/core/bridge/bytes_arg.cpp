/*
 * Fetches the bytes of an argument either from the raw body of the call or from a JSON list,
 * checking each list item before it is narrowed to a byte. The first bad item ends the work
 * through args.fail, so no partial result is returned.
 */
#include "bytes_arg.hpp"

namespace tamorlink {

namespace {

const char* kind_of(const ArgValue& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer";
    case nlohmann::json::value_t::number_float: return "floating point";
    case nlohmann::json::value_t::string: return "string";
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "value";
  }
}

}  // namespace

std::string bytes_from_json(const Args& args, const std::string& key, const ArgValue& value) {
  if (!value.is_array()) args.fail(key, std::string("invalid type: ") + kind_of(value) + ", expected a sequence of bytes");
  std::string out;
  out.reserve(value.size());
  for (const auto& item : value) {
    // Unsigned is tested first because is_number_integer is true for it as well, and a huge
    // unsigned value read as int64 could turn negative.
    const bool in_range = item.is_number_unsigned() ? item.get<std::uint64_t>() <= 255
                          : item.is_number_integer() && item.get<std::int64_t>() >= 0 && item.get<std::int64_t>() <= 255;
    if (in_range) {
      out.push_back(static_cast<char>(item.get<std::uint64_t>()));
    } else if (item.is_number_integer()) {
      // 256 and -1 end here as values out of range, while 1.5 or "a" fail below for their type.
      args.fail(key, "invalid value: integer `" + item.dump() + "`, expected u8");
    } else {
      args.fail(key, std::string("invalid type: ") + kind_of(item) + ", expected u8");
    }
  }
  return out;
}

std::string bytes_arg(const InvokeCall& call, const Args& args, const std::string& key) {
  // With an empty body_key, a null under the key counts as absent, so the body is still used.
  if (call.body && (call.body_key == key || (call.body_key.empty() && !args.optional(key)))) return *call.body;
  return bytes_from_json(args, key, args.required(key));
}

}  // namespace tamorlink
