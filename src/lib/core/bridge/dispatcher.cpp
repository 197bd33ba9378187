/*
 * Looks up a command by name in a fixed table and runs its body, either on the calling thread or
 * as a pool task. Bodies read their arguments from the call, reach platform services through the
 * context and answer through the responder, now or later. Both routes go through one wrapper that
 * turns exceptions into failed answers. A name that is not in the table is reported back to the
 * caller unanswered.
 */
#include <exception>
#include <functional>
#include <string_view>

#include "args.hpp"
#include "location_commands.hpp"
#include "open_local_file_with.hpp"
#include "router.hpp"

namespace tamorlink {
namespace {

const char kNoLocationService[] = "Location service is not available on this platform.";
const char kNoOpenWith[] = "Opening in another application is not available on this platform.";

using Body = std::function<void(const InvokeCall&, CommandContext&, const Responder&)>;

struct OwnCommand {
  std::string_view name;
  bool task;  // false: inline on the calling (main) thread
  Body body;  // decodes its arguments first, then answers
};

// If the body had already answered before it threw, the responder ignores this second answer, so
// failing here cannot overwrite a result.
void run_body(const Body& body, const InvokeCall& call, CommandContext& ctx, const Responder& responder) {
  try {
    body(call, ctx, responder);
  } catch (const std::exception& e) {
    responder.fail(e.what());
  } catch (...) {
    responder.fail("Command " + call.command + " failed");
  }
}

// A location command, where the platform has a location source.
Body located(std::function<void(const LocationServices&, const InvokeCall&, const Responder&)> body) {
  // The source is looked up on each call, because the wrapped body sits in a table built once and
  // shared by all calls.
  return [body = std::move(body)](const InvokeCall& call, CommandContext& ctx, const Responder& r) {
    LocationSource* source = ctx.platform.location_source();
    if (!source) return r.fail(kNoLocationService);
    body(LocationServices{ctx.platform, *source, ctx.events, ctx.pool, ctx.origin.window_label, ctx.origin.page}, call, r);
  };
}

// Built on first use and never changed afterwards, so a pointer to an entry stays valid for tasks
// that run later.
const std::vector<OwnCommand>& own_commands() {
  static const std::vector<OwnCommand> table = {
      {"can_open_file_with", false,
       [](const InvokeCall&, CommandContext& ctx, const Responder& r) {
         const auto opener = ctx.platform.document_opener();
         // The order matters: the picker is asked only once both pointers are known to be set.
         r.ok(opener.backend && opener.blocking && opener.backend->picker_available());
       }},
      {"check_location_access", false,
       located([](const LocationServices& services, const InvokeCall&, const Responder& r) {
         check_location_access(services.source, r);
       })},
      {"get_pending_locations", false,
       [](const InvokeCall& call, CommandContext&, const Responder& r) {
         get_pending_locations(Args(call.args, call.command).required_u64("afterSequence"), r);
       }},
      {"acknowledge_locations", false,
       [](const InvokeCall& call, CommandContext&, const Responder& r) {
         acknowledge_locations(Args(call.args, call.command).required_u64("sequence"), r);
       }},
      {"open_local_file_with", true,
       [](const InvokeCall& call, CommandContext& ctx, const Responder& r) {
         const Args args(call.args, call.command);
         // Arguments are read before the opener is checked, so an exception from a bad argument
         // becomes the answer even where the platform has no opener.
         file_opening::OpenRequest request{ctx.origin.window_label, args.required_string("checksum"),
                                           args.required_string("fileName"), args.optional_string("fileType")};
         const auto opener = ctx.platform.document_opener();
         if (!opener.backend || !opener.blocking) return r.fail(kNoOpenWith);
         file_opening::open_local_file_with({ctx.platform, *opener.backend, *opener.blocking}, ctx.app.folders.app_data,
                                            std::move(request), r);
       }},
      {"request_location_access", true, located([](auto& services, auto&, auto& r) { request_location_access(services, r); })},
      {"get_current_location", true, located([](auto& services, auto&, auto& r) { get_current_location(services, r); })},
      {"start_location_stream", true, located([](auto& services, auto&, auto& r) { start_location_stream(services, r); })},
      {"stop_location_stream", true, located([](auto&, auto&, auto& r) { stop_location_stream(r); })},
      {"open_location_settings", true, located([](auto& services, auto&, auto& r) { open_location_settings(services, r); })},
  };
  return table;
}

}  // namespace

// Returns false when the name matches no entry exactly, as with "plugin:fs|mkdir". A caller that
// wants to try elsewhere must keep a copy of the responder, since dropping the last one answers
// "channel closed".
bool invoke_handler(const InvokeCall& call, CommandContext& ctx, Responder responder) {
  const OwnCommand* found = nullptr;
  for (const auto& c : own_commands())
    if (c.name == call.command) found = &c;
  if (!found) return false;

  if (!found->task) {
    run_body(found->body, call, ctx, responder);
    return true;
  }
  // The task owns copies: the call and the context's origin outlive this frame.
  ctx.pool.spawn([body = &found->body, call, ctx, responder]() mutable { run_body(*body, call, ctx, responder); });
  // True says the command was found, not that it has been answered: the task may not have started
  // yet.
  return true;
}

}  // namespace tamorlink
