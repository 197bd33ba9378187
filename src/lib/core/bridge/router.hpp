#pragma once
// The command bridge inside the host: admission, then the own dispatcher or a command set.
#include <functional>
#include <map>
#include <string>

#include "acl.hpp"
#include "app_context.hpp"
#include "events.hpp"
#include "host.hpp"
#include "invoke.hpp"
#include "task_pool.hpp"

namespace tamorlink {

// What a command of a set receives besides its arguments.
struct CommandContext {
  const AppContext& app;
  HostPlatform& platform;
  EventHub& events;
  TaskPool& pool;
  Admission admission;
  CallOrigin origin;
};

// Runs on the main thread; answers now or later through the responder.
using CommandHandler = std::function<void(const InvokeCall&, CommandContext&, Responder)>;

class CommandRouter {
 public:
  CommandRouter(const AppContext& app, HostPlatform& platform, EventHub& events, TaskPool& pool);

  // "plugin:<set>|<command>" handlers; `set` without the prefix.
  void add(const std::string& set, const std::string& command, CommandHandler handler);

  // Admission, then dispatch. Main thread, or any thread where needs_main_thread() is false.
  void invoke(const InvokeCall& call, Responder responder);

  static std::string not_found_text(const std::string& command);  // "Command X not found"

  // False for the sets that touch neither a window nor the event hub (app, path, fs, http, sql,
  // resources): their calls may be admitted and handled on any thread, and they hand their
  // slow work to the pool themselves. Every other call runs on the main thread.
  static bool needs_main_thread(const std::string& command);

 private:
  const AppContext& app_;
  HostPlatform& platform_;
  EventHub& events_;
  TaskPool& pool_;
  std::map<std::string, CommandHandler> handlers_;
};

// The ten own commands. True when the name is one of them (the call is then answered).
bool invoke_handler(const InvokeCall& call, CommandContext& ctx, Responder responder);

// The framework's core sets the client uses: app, path, window, resources, event.
void register_core_commands(CommandRouter& router);

}  // namespace tamorlink
