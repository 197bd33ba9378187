/*
 * Answers the page's path questions: where a base folder lies, and how paths are joined, resolved,
 * normalized and taken apart. Each command is a small body that reads its arguments and returns a
 * JSON value, and one shared wrapper turns that body into a router handler and sends the value
 * back. Failures travel as exceptions, so a body either returns its answer or throws. The path
 * work itself is left to helper functions, and no state is kept between calls.
 */
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "args.hpp"
#include "core_commands.hpp"
#include "path_ops.hpp"

namespace tamorlink {
namespace {

// Base-folder codes of the page's path API that this host knows.
constexpr std::uint64_t kTempCode = 12;
constexpr std::uint64_t kAppDataCode = 14;
constexpr std::uint64_t kAppLocalDataCode = 15;

std::vector<std::string> string_list(const Args& args, const std::string& key) {
  const auto& value = args.required(key);
  if (!value.is_array()) args.fail(key, "invalid type: " + std::string(value.type_name()) + ", expected a sequence");
  std::vector<std::string> out;
  for (const auto& item : value) {
    if (!item.is_string())
      args.fail(key, "invalid type: " + std::string(item.type_name()) + ", expected a string");
    out.push_back(item.get<std::string>());
  }
  return out;
}

using PathBody = std::function<ordered_json(const Args&, CommandContext&)>;

// The body is moved into the handler, which lives on in the router after registration. If the body
// throws, r.ok is never reached and the exception passes on to the router.
void add(CommandRouter& router, const char* name, PathBody body) {
  router.add("path", name, [body = std::move(body)](const InvokeCall& call, CommandContext& ctx, Responder r) {
    r.ok(body(Args(call.args, call.command), ctx));
  });
}

}  // namespace

void register_path_commands(CommandRouter& router) {
  add(router, "resolve_directory", [](const Args& args, CommandContext& ctx) {
    const auto code = args.required_u64("directory");
    const auto sub = args.optional_string("path");
    std::string folder;
    switch (code) {
      case kTempCode: folder = ctx.app.folders.temp; break;
      case kAppDataCode: folder = ctx.app.folders.app_data; break;
      case kAppLocalDataCode: folder = ctx.app.folders.app_local_data; break;
      // A code outside the three known ones is refused rather than mapped to some default folder.
      default: throw std::runtime_error("unknown path");
    }
    // An absent or empty sub path answers the base folder unchanged.
    if (sub && !sub->empty()) folder = join_paths({folder, *sub});
    return ordered_json(folder);
  });
  add(router, "join", [](const Args& args, CommandContext&) {
    return ordered_json(join_paths(string_list(args, "paths")));
  });
  add(router, "resolve", [](const Args& args, CommandContext&) {
    return ordered_json(resolve_paths(string_list(args, "paths")));
  });
  add(router, "normalize", [](const Args& args, CommandContext&) {
    return ordered_json(lexical_normalize(args.required_string("path")));
  });
  add(router, "dirname", [](const Args& args, CommandContext&) {
    auto parent = parent_of(args.required_string("path"));
    if (!parent) throw std::runtime_error("Path does not have a parent");
    return ordered_json(*parent);
  });
  add(router, "basename", [](const Args& args, CommandContext&) {
    const auto path = args.required_string("path");
    const auto ext = args.optional_string("ext");
    auto name = last_component(path);
    if (!name) throw std::runtime_error("Path does not have a basename");
    // The suffix is compared as plain text, dot or not: "a.txt" with ".txt" gives "a", with "txt"
    // it gives "a.". The name must be longer than the suffix, so ".txt" with ".txt" stays whole
    // instead of becoming empty.
    if (ext && !ext->empty() && name->size() > ext->size() && name->ends_with(*ext))
      name->resize(name->size() - ext->size());
    return ordered_json(*name);
  });
  add(router, "extname", [](const Args& args, CommandContext&) {
    auto ext = extension_of(args.required_string("path"));
    if (!ext) throw std::runtime_error("Path does not have an extension");
    return ordered_json(*ext);
  });
  add(router, "is_absolute", [](const Args& args, CommandContext&) {
    const auto path = args.required_string("path");
    // Looks at the text alone, not at the disk; an empty path is not absolute, and the empty check
    // must come before front().
    return ordered_json(!path.empty() && path.front() == '/');
  });
}

}  // namespace tamorlink
