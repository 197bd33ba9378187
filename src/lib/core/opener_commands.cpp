/*
 * The router passed in is neither read nor changed here.
 */
#include "command_sets.hpp"

namespace tamorlink {

void register_opener_commands(CommandRouter&) {}


}  // namespace tamorlink
