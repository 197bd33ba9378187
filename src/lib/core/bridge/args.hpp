#pragma once
// Decoding of named command arguments with the bridge's error texts:
// "invalid args `key` for command `cmd`: reason".
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace tamorlink {

struct ArgError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The arguments as the page sent them, keys in its order.
using ArgValue = nlohmann::ordered_json;

class Args {
 public:
  Args(const ArgValue& object, std::string command) : obj_(object), command_(std::move(command)) {}
  // Held by reference: a converted or temporary object would be gone before it is read.
  Args(const nlohmann::json& object, std::string command) = delete;
  Args(ArgValue&& object, std::string command) = delete;

  std::uint64_t required_u64(const std::string& key) const;
  std::string required_string(const std::string& key) const;
  bool required_bool(const std::string& key) const;
  const ArgValue& required(const std::string& key) const;  // any JSON value
  std::optional<std::string> optional_string(const std::string& key) const;  // absent/null: none
  std::optional<std::uint64_t> optional_u64(const std::string& key) const;
  std::optional<bool> optional_bool(const std::string& key) const;
  const ArgValue* optional(const std::string& key) const;  // absent/null: nullptr

  [[noreturn]] void fail(const std::string& key, const std::string& reason) const;
  const std::string& command() const { return command_; }

 private:
  const ArgValue& obj_;
  std::string command_;
};

}  // namespace tamorlink
