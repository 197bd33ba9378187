/*
 * Lets the page close an entry of the global resource table by its id.
 */
#include <limits>
#include <stdexcept>

#include "args.hpp"
#include "core_commands.hpp"
#include "resources.hpp"

namespace tamorlink {

void register_resources_commands(CommandRouter& router) {
  router.add("resources", "close", [](const InvokeCall& call, CommandContext&, Responder r) {
    const auto rid = Args(call.args, call.command).required_u64("rid");
    // The range check comes before the cast, which could otherwise cut a large number down to
    // another resource's id.
    if (rid > std::numeric_limits<ResourceId>::max() || !ResourceTable::global().close(static_cast<ResourceId>(rid)))
      throw std::runtime_error(ResourceTable::invalid_text(rid));
    r.ok(nullptr);
  });
}

}  // namespace tamorlink
