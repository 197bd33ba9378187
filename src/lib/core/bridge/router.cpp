/*
 * Takes a call from the page to the code that answers it. The call is counted, then checked
 * against the permissions, then offered to invoke_handler, and only if that declines is it looked
 * up among the handlers registered with add(). Admission comes before the lookup, so a caller
 * without permission gets the refusal text whether or not the command exists.
 */
#include "router.hpp"

#include "call_counts.hpp"

#include <exception>
#include <set>
#include <string_view>

namespace tamorlink {

CommandRouter::CommandRouter(const AppContext& app, HostPlatform& platform, EventHub& events, TaskPool& pool)
    : app_(app), platform_(platform), events_(events), pool_(pool) {}

void CommandRouter::add(const std::string& set, const std::string& command, CommandHandler handler) {
  handlers_["plugin:" + set + "|" + command] = std::move(handler);
}

std::string CommandRouter::not_found_text(const std::string& command) { return "Command " + command + " not found"; }

bool CommandRouter::needs_main_thread(const std::string& command) {
  static const std::set<std::string, std::less<>> anywhere = {"app", "path", "fs", "http", "sql", "resources"};
  if (command.rfind("plugin:", 0) != 0) return true;
  const std::size_t bar = command.find('|');
  // For "plugin:fs|read" the bar is at 9, so two characters from position 7 give "fs". A name
  // without the prefix or the bar stays on the main thread.
  return bar == std::string::npos || !anywhere.contains(std::string_view(command).substr(7, bar - 7));
}

void CommandRouter::invoke(const InvokeCall& call, Responder responder) {
  CallCounts::global().record(call.command);
  const auto admission =
      app_.acl.admit(call.command, call.origin.window_label, call.origin.webview_label, call.origin.local);
  if (!admission) {
    responder.fail(PermissionAuthority::refusal_text(call.command));
    return;
  }
  // This context lives only until invoke returns; a handler that answers later must copy what it
  // needs from it.
  CommandContext ctx{app_, platform_, events_, pool_, *admission, call.origin};
  // A handler that throws answers with its message; the responder ignores it if the
  // handler already answered.
  try {
    if (invoke_handler(call, ctx, responder)) return;
    auto it = handlers_.find(call.command);
    if (it == handlers_.end()) {
      responder.fail(not_found_text(call.command));
      return;
    }
    it->second(call, ctx, responder);
  } catch (const std::exception& e) {
    responder.fail(e.what());
  } catch (...) {
    responder.fail("Command " + call.command + " failed");
  }
}

}  // namespace tamorlink
