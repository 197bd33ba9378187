#include <exception>
#include <functional>
#include <string_view>

#include "args.hpp"
#include "location_buffer.hpp"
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

void run_body(const Body& body, const InvokeCall& call, CommandContext& ctx, const Responder& responder) {
  try {
    body(call, ctx, responder);
  } catch (const std::exception& e) {
    responder.fail(e.what());
  } catch (...) {
    responder.fail("Command " + call.command + " failed");
  }
}

const std::vector<OwnCommand>& own_commands() {
  static const std::vector<OwnCommand> table = {
      {"can_open_file_with", false,
       [](const InvokeCall&, CommandContext& ctx, const Responder& r) {
         const auto opener = ctx.platform.document_opener();
         r.ok(opener.backend && opener.blocking && opener.backend->picker_available());
       }},
      {"check_location_access", false, [](auto&, auto&, const Responder& r) { r.fail(kNoLocationService); }},
      {"get_pending_locations", false,
       [](const InvokeCall& call, CommandContext&, const Responder& r) {
         const auto after = Args(call.args, call.command).required_u64("afterSequence");
         const auto records = LocationBuffer::instance().pending(after);
         ordered_json out = ordered_json::array();
         for (const auto& record : records) out.push_back(location_record_json(record));
         r.ok(std::move(out));
       }},
      {"acknowledge_locations", false,
       [](const InvokeCall& call, CommandContext&, const Responder& r) {
         const auto sequence = Args(call.args, call.command).required_u64("sequence");
         LocationBuffer::instance().acknowledge(sequence);
         r.ok(nullptr);
       }},
      {"open_local_file_with", true,
       [](const InvokeCall& call, CommandContext& ctx, const Responder& r) {
         const Args args(call.args, call.command);
         file_opening::OpenRequest request{ctx.origin.window_label, args.required_string("checksum"),
                                           args.required_string("fileName"), args.optional_string("fileType")};
         const auto opener = ctx.platform.document_opener();
         if (!opener.backend || !opener.blocking) return r.fail(kNoOpenWith);
         file_opening::open_local_file_with({ctx.platform, *opener.backend, *opener.blocking}, ctx.app.folders.app_data,
                                            std::move(request), r);
       }},
      {"request_location_access", true, [](auto&, auto&, const Responder& r) { r.fail(kNoLocationService); }},
      {"get_current_location", true, [](auto&, auto&, const Responder& r) { r.fail(kNoLocationService); }},
      {"start_location_stream", true, [](auto&, auto&, const Responder& r) { r.fail(kNoLocationService); }},
      {"stop_location_stream", true, [](auto&, auto&, const Responder& r) { r.fail(kNoLocationService); }},
      {"open_location_settings", true, [](auto&, auto&, const Responder& r) { r.fail(kNoLocationService); }},
  };
  return table;
}

}  // namespace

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
  return true;
}

}  // namespace tamorlink
