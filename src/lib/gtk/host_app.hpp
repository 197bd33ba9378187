#pragma once

namespace tamorlink {

// Assembles and runs the host; returns the process exit status when the last window is gone.
int run();

}  // namespace tamorlink
