#pragma once
// Byte data of a command call: the call's raw body when the page sent the bytes that way,
// else a JSON list of numbers 0 to 255 under the key.
#include <string>

#include "args.hpp"
#include "invoke.hpp"

namespace tamorlink {

// The raw body stands for `key` when the bridge says so, or when it is the whole payload and
// the arguments do not carry the key themselves. Bad lists fail with the "invalid args" text.
std::string bytes_arg(const InvokeCall& call, const Args& args, const std::string& key);

// A JSON list of numbers 0 to 255 as bytes; anything else fails through args.fail(key, ...).
std::string bytes_from_json(const Args& args, const std::string& key, const ArgValue& value);

}  // namespace tamorlink
