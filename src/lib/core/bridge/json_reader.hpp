#pragma once
// JSON text into an ordered_json in time linear in the text. nlohmann's own parser looks each
// new key up among the earlier keys of its object, which made a page's object of many keys
// cost seconds on the main thread.
#include <string_view>

#include <nlohmann/json.hpp>

namespace tamorlink {

// The value with its objects' keys in the text's order; a repeated key keeps its first place
// and its last value, as the page's JSON.parse does. Discarded when the text is not JSON.
nlohmann::ordered_json read_ordered_json(std::string_view text);

}  // namespace tamorlink
