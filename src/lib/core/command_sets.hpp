#pragma once
#include "router.hpp"

namespace tamorlink {

// The generic command sets, in their registration order: device information, opener, HTTP,
// file system, database.
void register_command_sets(CommandRouter& router);

}  // namespace tamorlink
