#pragma once
#include "router.hpp"

namespace tamorlink {

// The generic command sets, in their registration order: device information, opener, HTTP,
// file system, database.
void register_command_sets(CommandRouter& router);

// Start-up of the sets once the application is built (the HTTP cookie jar is opened here).
void start_command_sets(const AppContext& app);

// Exit handling of the sets (the HTTP cookie jar is written here); called once the event loop ended.
void shutdown_command_sets(const AppContext& app);

// One per set, each in its own file.
void register_device_info_commands(CommandRouter& router);
void register_opener_commands(CommandRouter& router);
void register_http_commands(CommandRouter& router);
void register_fs_commands(CommandRouter& router);
void register_sql_commands(CommandRouter& router);
void start_http_commands(const AppContext& app);
void shutdown_http_commands(const AppContext& app);

}  // namespace tamorlink
