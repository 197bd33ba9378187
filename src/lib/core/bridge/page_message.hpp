#pragma once
// The page script's messages, decoded without trusting a single field: a message that does not
// fit is refused like one with a wrong token, never thrown on. Any frame can post one.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "invoke.hpp"

namespace tamorlink {

// Deeper JSON is refused before it is parsed: later steps (dumping a value, binding it) recurse.
inline constexpr std::size_t kMaxMessageDepth = 128;

// Equal texts, compared in time that does not depend on where they differ.
bool same_token(std::string_view given, std::string_view token);

// True when no array or object in the JSON text nests deeper than max_depth. Linear; looks
// only at brackets outside strings, so it also answers for text that is not JSON.
bool json_depth_within(std::string_view text, std::size_t max_depth);

// A script message: {"token": string, "cmd": string, "args"?: object or null,
// "headers"?: object (values other than strings left out)}. nullopt when it is not JSON, a field
// has the wrong type, the token is wrong or missing, or it nests too deep. The origin is left
// for the caller.
std::optional<InvokeCall> decode_script_message(std::string_view text, std::string_view token);

// A byte call, from its parts: the arguments and header pairs as the JSON texts the page script
// sent. nullopt when either is there but not an object, or nests too deep.
std::optional<InvokeCall> decode_bytes_call(std::string command, std::string_view args_json,
                                            std::string_view headers_json, std::string body, std::string body_key);

}  // namespace tamorlink
