/*
 * Adds nothing to the router: the hook's body is empty.
 */
#include "command_sets.hpp"

namespace tamorlink {

void register_device_info_commands(CommandRouter&) {}


}  // namespace tamorlink
