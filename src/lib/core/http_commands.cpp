/*
 * Both hooks have empty bodies, so router and context stay untouched.
 */
#include "command_sets.hpp"

namespace tamorlink {

void register_http_commands(CommandRouter&) {}
void shutdown_http_commands(const AppContext&) {}

}  // namespace tamorlink
