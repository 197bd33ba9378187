/*
 * Registers no commands; the router passed in is left untouched.
 */
#include "command_sets.hpp"

namespace tamorlink {

void register_sql_commands(CommandRouter&) {}


}  // namespace tamorlink
