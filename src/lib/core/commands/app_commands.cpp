/*
 * Answers questions about the application itself from values held in the context or fixed here. A
 * shared helper turns a function of the context into a handler that replies at once, and no
 * handler looks at its call's arguments.
 */
#include "core_commands.hpp"

namespace tamorlink {

void register_app_commands(CommandRouter& router) {
  // Capturing the router by reference is enough because this lambda runs only during registration;
  // the handler it stores copies value_of, so it can outlive this function.
  auto answer = [&router](const char* name, auto value_of) {
    router.add("app", name, [value_of](const InvokeCall&, CommandContext& ctx, Responder r) { r.ok(value_of(ctx)); });
  };
  answer("name", [](CommandContext& ctx) { return ordered_json(ctx.app.identity.product_name); });
  answer("version", [](CommandContext& ctx) { return ordered_json(ctx.app.identity.version); });
  answer("identifier", [](CommandContext& ctx) { return ordered_json(ctx.app.identity.identifier); });
  answer("framework_version", [](CommandContext&) { return ordered_json(std::string(kFrameworkVersion)); });
  answer("bundle_type", [](CommandContext&) { return ordered_json(nullptr); });
  answer("supports_multiple_windows", [](CommandContext&) { return ordered_json(false); });
  // The app has no application-level events to report; listening is harmless.
  answer("register_listener", [](CommandContext&) { return ordered_json(nullptr); });
  answer("remove_listener", [](CommandContext&) { return ordered_json(nullptr); });
}

}  // namespace tamorlink
