#pragma once
// The file-serving scheme `asset`: files of the application data folder's `data`, by scope.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scheme_types.hpp"

namespace tamorlink {

struct AssetScope {
  std::vector<std::string> allow;  // resolved glob patterns
  std::vector<std::string> deny;
  bool require_literal_leading_dot = false;
};

// request_path: URI path as received ("/" + encoded absolute path); range: the Range header.
// origin: the page origin sent back in Access-Control-Allow-Origin.
SchemeResponse serve_asset_file(const AssetScope& scope, std::string_view request_path,
                                const std::optional<std::string>& range, std::string_view origin);

}  // namespace tamorlink
