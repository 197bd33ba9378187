#pragma once
// Whether the machine has a GPU render node (/dev/dri/renderD*): without one WebKit's DMA-BUF
// renderer runs on software GL, which costs the web process memory and CPU for nothing.
#include <string>

namespace tamorlink {

inline constexpr char kRenderNodeFolder[] = "/dev/dri";

// True when the folder holds an entry named renderD followed by digits; a missing or unreadable
// folder has none.
bool has_render_node(const std::string& folder);

}  // namespace tamorlink
