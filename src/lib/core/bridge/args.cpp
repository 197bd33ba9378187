/*
 * Reads named arguments of a command from a JSON object and turns each mismatch into an ArgError
 * naming the key, the command and what was found. The typed readers build on required, and the
 * optional ones first ask optional whether there is a value, then hand over to the required
 * reader. A value of the wrong type therefore fails in both.
 */
#include "args.hpp"

#include <charconv>

namespace tamorlink {

namespace {

using json = ArgValue;

std::string float_text(double value) {
  char buf[64];
  const double magnitude = value < 0 ? -value : value;
  // Scientific form is forced from 1e16 up and below 1e-5. Zero is kept out of the small range and
  // so reads "0.0".
  const bool scientific = magnitude >= 1e16 || (magnitude != 0 && magnitude < 1e-5);
  const auto result = scientific ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific)
                                 : std::to_chars(buf, buf + sizeof buf, value);
  // to_chars writes no terminating zero, so result.ptr marks the end. The 'n' in the search below
  // keeps "nan" and "inf" from getting a ".0".
  std::string text(buf, result.ptr);
  // Written the way a JSON reader shows a float, so "1000.0" is not mistaken for an integer.
  if (text.find_first_of(".en") == std::string::npos) text += ".0";
  return text;
}

// What a JSON reader calls the value it found.
std::string describe(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
    case json::value_t::discarded:
      return "null";
    case json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case json::value_t::number_float:
      return "floating point `" + float_text(value.get<double>()) + "`";
    case json::value_t::string:
      // Invalid UTF-8 is replaced, because dump would otherwise throw its own exception while the
      // error text is being made.
      return "string " + value.dump(-1, ' ', false, json::error_handler_t::replace);
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    case json::value_t::binary:
      return "byte array";
  }
  return "unknown value";
}

std::string invalid_type(const json& value, const char* expected) {
  return "invalid type: " + describe(value) + ", expected " + expected;
}

}  // namespace

// Does not return, which is why the readers below can end in a call to it without a return value.
void Args::fail(const std::string& key, const std::string& reason) const {
  throw ArgError("invalid args `" + key + "` for command `" + command_ + "`: " + reason);
}

// The pointer leads into the caller's object and is valid only as long as that object is
// unchanged.
const ArgValue* Args::optional(const std::string& key) const {
  if (!obj_.is_object()) return nullptr;
  const auto it = obj_.find(key);
  if (it == obj_.end() || it->is_null()) return nullptr;
  return &*it;
}

// Unlike optional, a null counts as present here, so required_string on null reports "invalid
// type: null, expected a string" and not a missing key.
const ArgValue& Args::required(const std::string& key) const {
  if (obj_.is_object()) {
    const auto it = obj_.find(key);
    if (it != obj_.end()) return *it;
  }
  fail(key, "command " + command_ + " missing required key " + key);
}

std::uint64_t Args::required_u64(const std::string& key) const {
  const json& value = required(key);
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  // Also covers non-negative numbers stored as signed. -1 has the right type but not the range and
  // fails as "invalid value"; 1.0 is a float and fails as "invalid type".
  if (value.is_number_integer()) {
    const std::int64_t n = value.get<std::int64_t>();
    if (n >= 0) return static_cast<std::uint64_t>(n);
    fail(key, "invalid value: " + describe(value) + ", expected u64");
  }
  fail(key, invalid_type(value, "u64"));
}

std::string Args::required_string(const std::string& key) const {
  const json& value = required(key);
  if (!value.is_string()) fail(key, invalid_type(value, "a string"));
  return value.get<std::string>();
}

bool Args::required_bool(const std::string& key) const {
  const json& value = required(key);
  if (!value.is_boolean()) fail(key, invalid_type(value, "a boolean"));
  return value.get<bool>();
}

std::optional<std::string> Args::optional_string(const std::string& key) const {
  if (optional(key) == nullptr) return std::nullopt;
  return required_string(key);
}

std::optional<std::uint64_t> Args::optional_u64(const std::string& key) const {
  if (optional(key) == nullptr) return std::nullopt;
  return required_u64(key);
}

std::optional<bool> Args::optional_bool(const std::string& key) const {
  if (optional(key) == nullptr) return std::nullopt;
  return required_bool(key);
}

}  // namespace tamorlink
