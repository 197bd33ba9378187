/*
 * Registers the generic command sets on one router and brackets their life: call counting is set
 * up before the HTTP set starts, and flushed only after that set has shut down.
 */
#include "command_sets.hpp"

#include "call_counts.hpp"

namespace tamorlink {

void register_command_sets(CommandRouter& router, const CommandSetOptions& options) {
  register_device_info_commands(router, options.sysfs_root);
  register_opener_commands(router);
  register_http_commands(router);
  register_fs_commands(router);
  register_sql_commands(router);
}

void start_command_sets(const AppContext& app) {
  CallCounts::global().enable_from_environment();
  start_http_commands(app);
}

void shutdown_command_sets(const AppContext& app) {
  shutdown_http_commands(app);
  CallCounts::global().flush();
}

}  // namespace tamorlink
