#include "command_sets.hpp"

namespace tamorlink {

// Admitted names of sets that are not registered here answer "Command X not found".
void register_command_sets(CommandRouter&) {}

}  // namespace tamorlink
