/*
 * Puts the core command sets on one router and defines the version text that `framework_version`
 * answers with.
 */
#include "core_commands.hpp"

namespace tamorlink {

const char kFrameworkVersion[] = "1.0.0";

void register_core_commands(CommandRouter& router) {
  register_app_commands(router);
  register_path_commands(router);
  register_window_commands(router);
  register_resources_commands(router);
  register_event_commands(router);
}

}  // namespace tamorlink
