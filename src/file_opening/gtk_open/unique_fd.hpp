#pragma once
// The core's owned file descriptor, under the name this folder uses.
#include "../../lib/core/shared/unique_fd.hpp"

namespace tamorlink::file_opening {
using tamorlink::UniqueFd;
}  // namespace tamorlink::file_opening
