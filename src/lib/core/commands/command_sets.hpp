#pragma once
#include <string>

#include "router.hpp"

namespace tamorlink {

struct CommandSetOptions {
  // Where the device-information set reads the power supplies; tests point it at a folder of their own.
  std::string sysfs_root = "/sys";
};

// The generic command sets, in their registration order: device information, opener, HTTP,
// file system, database.
void register_command_sets(CommandRouter& router, const CommandSetOptions& options = {});

// Start-up of the sets once the application is built (the HTTP cookie jar is opened here).
void start_command_sets(const AppContext& app);

// Exit handling of the sets (the HTTP cookie jar is written here); called once the event loop ended.
void shutdown_command_sets(const AppContext& app);

// One per set, each in its own file.
void register_device_info_commands(CommandRouter& router, std::string sysfs_root = "/sys");
void register_opener_commands(CommandRouter& router);
void register_http_commands(CommandRouter& router);
void register_fs_commands(CommandRouter& router);
void register_sql_commands(CommandRouter& router);
void start_http_commands(const AppContext& app);
void shutdown_http_commands(const AppContext& app);

}  // namespace tamorlink
