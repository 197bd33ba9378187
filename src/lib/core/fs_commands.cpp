/*
 * Leaves the router exactly as it came, with no command added.
 */
#include "command_sets.hpp"

namespace tamorlink {

void register_fs_commands(CommandRouter&) {}


}  // namespace tamorlink
