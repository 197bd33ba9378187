#pragma once
// The core command sets, one registration function per set.
#include "router.hpp"

namespace tamorlink {

// Version of this host's own bridge layer, reported by the app set.
extern const char kFrameworkVersion[];

void register_app_commands(CommandRouter& router);
void register_path_commands(CommandRouter& router);
void register_window_commands(CommandRouter& router);
void register_resources_commands(CommandRouter& router);
void register_event_commands(CommandRouter& router);

}  // namespace tamorlink
