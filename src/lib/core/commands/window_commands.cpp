/*
 * Lets the page query and control a window through the platform's window operations. A shared
 * wrapper finds the window by its label, hands it with the arguments to the command's body, and
 * answers with the JSON the body returns. Commands that only act answer null, and failures leave
 * as exceptions.
 */
#include <cmath>
#include <functional>
#include <stdexcept>

#include "args.hpp"
#include "core_commands.hpp"

namespace tamorlink {
namespace {

using WindowBody = std::function<ordered_json(WindowOps&, const Args&)>;

// Every window command names its window by label; all run on the main thread.
void add(CommandRouter& router, const char* name, WindowBody body) {
  router.add("window", name, [body = std::move(body)](const InvokeCall& call, CommandContext& ctx, Responder r) {
    const Args args(call.args, call.command);
    WindowOps* window = ctx.platform.window(args.required_string("label"));
    // Checked before the body runs, so bodies take a reference and need no null check; an unknown
    // label is also reported before the body reads its own arguments.
    if (!window) throw std::runtime_error("window not found");
    r.ok(body(*window, args));
  });
}

// Sizes go out as whole numbers, with halves rounded away from zero: a width of 800.5 is sent as
// 801.
ordered_json size_json(LogicalSize size) {
  ordered_json out = ordered_json::object();
  out["width"] = std::llround(size.width);
  out["height"] = std::llround(size.height);
  return out;
}

}  // namespace

void register_window_commands(CommandRouter& router) {
  add(router, "set_fullscreen", [](WindowOps& w, const Args& args) {
    w.set_fullscreen(args.required_bool("value"));
    return ordered_json(nullptr);
  });
  add(router, "is_fullscreen", [](WindowOps& w, const Args&) { return ordered_json(w.is_fullscreen()); });
  add(router, "is_maximized", [](WindowOps& w, const Args&) { return ordered_json(w.is_maximized()); });
  add(router, "is_visible", [](WindowOps& w, const Args&) { return ordered_json(w.is_visible()); });
  add(router, "is_focused", [](WindowOps& w, const Args&) { return ordered_json(w.is_focused()); });
  add(router, "inner_size", [](WindowOps& w, const Args&) { return size_json(w.inner_size()); });
  add(router, "outer_size", [](WindowOps& w, const Args&) { return size_json(w.outer_size()); });
  // Sent unrounded, unlike the sizes, since a factor such as 1.5 would lose its meaning as a whole
  // number.
  add(router, "scale_factor", [](WindowOps& w, const Args&) { return ordered_json(w.scale_factor()); });
  add(router, "title", [](WindowOps& w, const Args&) { return ordered_json(w.title()); });
  add(router, "close", [](WindowOps& w, const Args&) {
    w.close();
    return ordered_json(nullptr);
  });
  add(router, "destroy", [](WindowOps& w, const Args&) {
    w.destroy();
    return ordered_json(nullptr);
  });
}

}  // namespace tamorlink
