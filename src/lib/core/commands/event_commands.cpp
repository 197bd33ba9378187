/*
 * Lets the page listen for events, stop listening and send events through the event hub. Each
 * command reads and checks its arguments, the event name included, before it calls the hub. Bad
 * input and errors returned by an emit leave the handler as exceptions, while success is answered
 * through the responder.
 */
#include <limits>
#include <stdexcept>

#include "args.hpp"
#include "core_commands.hpp"

namespace tamorlink {
namespace {

const char kInvalidName[] = "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

std::string event_name(const Args& args) {
  auto name = args.required_string("event");
  if (!EventHub::valid_event_name(name)) throw std::runtime_error(kInvalidName);
  return name;
}

// {kind, label?}; emit_to also takes a bare label.
EventTarget event_target(const Args& args, bool label_allowed) {
  const auto& value = args.required("target");
  EventTarget target;
  // For `emit_to` a bare "main" becomes kind "AnyLabel" with label "main"; `listen` passes false,
  // so the same string fails the object check below.
  if (label_allowed && value.is_string()) {
    target.kind = "AnyLabel";
    target.label = value.get<std::string>();
    return target;
  }
  if (!value.is_object()) args.fail("target", "invalid type: " + std::string(value.type_name()) + ", expected an object");
  auto kind = value.find("kind");
  // The next line dereferences `kind`, so this relies on fail not returning.
  if (kind == value.end() || !kind->is_string()) args.fail("target", "missing field `kind`");
  target.kind = kind->get<std::string>();
  auto label = value.find("label");
  // A missing label and a null one are treated alike: the target keeps its default label.
  if (label != value.end() && !label->is_null()) {
    if (!label->is_string()) args.fail("target", "invalid type for `label`, expected a string");
    target.label = label->get<std::string>();
  }
  return target;
}

ArgValue payload_of(const Args& args) {
  const auto* payload = args.optional("payload");
  // An absent payload is sent as null, so emitting without one is valid.
  return payload ? *payload : ArgValue(nullptr);
}

void answer_emit(const std::optional<std::string>& error, const Responder& r) {
  if (error) throw std::runtime_error(*error);
  r.ok(nullptr);
}

}  // namespace

void register_event_commands(CommandRouter& router) {
  router.add("event", "listen", [](const InvokeCall& call, CommandContext& ctx, Responder r) {
    const Args args(call.args, call.command);
    const auto event = event_name(args);
    const auto target = event_target(args, false);
    const auto handler = args.required_u64("handler");
    r.ok(ctx.events.listen(event, target, handler, ctx.origin.window_label));
  });
  router.add("event", "unlisten", [](const InvokeCall& call, CommandContext& ctx, Responder r) {
    const Args args(call.args, call.command);
    const auto event = event_name(args);
    const auto id = args.required_u64("eventId");
    // Listener ids have 32 bits. Without this check 4294967297 would be cut to 1 and remove
    // another listener; too large an id is ignored and still answered with null.
    if (id <= std::numeric_limits<std::uint32_t>::max()) ctx.events.unlisten(event, static_cast<std::uint32_t>(id));
    r.ok(nullptr);
  });
  router.add("event", "emit", [](const InvokeCall& call, CommandContext& ctx, Responder r) {
    const Args args(call.args, call.command);
    const auto event = event_name(args);
    answer_emit(ctx.events.emit(event, payload_of(args)), r);
  });
  router.add("event", "emit_to", [](const InvokeCall& call, CommandContext& ctx, Responder r) {
    const Args args(call.args, call.command);
    const auto target = event_target(args, true);
    const auto event = event_name(args);
    const auto payload = payload_of(args);
    // Only "Any" reaches the general emit. For other kinds just the label is passed on, not the
    // kind.
    answer_emit(target.kind == "Any" ? ctx.events.emit(event, payload) : ctx.events.emit_to(target.label, event, payload),
                r);
  });
}

}  // namespace tamorlink
