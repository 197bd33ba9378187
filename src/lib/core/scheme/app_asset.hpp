#pragma once
// The own scheme `tamorlink`: serves the embedded client files.
#include <string_view>

#include "file_table.hpp"
#include "scheme_types.hpp"

namespace tamorlink {

// request_path: the URI's path exactly as received (percent-encoded, no query).
SchemeResponse serve_app_asset(const FileTable& files, std::string_view request_path);

}  // namespace tamorlink
