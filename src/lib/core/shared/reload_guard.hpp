#pragma once
// Whether a page whose web process ended is loaded again: once, and not when the process ends
// again soon after the last reload, where a reload would only start the same end over.
#include <chrono>
#include <optional>

namespace tamorlink {

// The program's exit status when the guard closed the window, so that a launcher or a service
// manager sees a failure; a close by the user or the page exits with 0. (EX_SOFTWARE)
inline constexpr int kExitWebProcessKeptEnding = 70;

class ReloadGuard {
 public:
  using Clock = std::chrono::steady_clock;
  // Longer than a start of the client takes (some 3 s), short enough that a later, unrelated
  // loss still gets its reload.
  static constexpr std::chrono::seconds kWindow{30};

  // True, and counted as a reload, unless the last reload is less than kWindow ago.
  bool may_reload(Clock::time_point now) {
    if (last_ && now - *last_ < kWindow) return false;
    last_ = now;
    return true;
  }

 private:
  std::optional<Clock::time_point> last_;
};

}  // namespace tamorlink
