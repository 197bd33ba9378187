#include <gtest/gtest.h>

#include "reload_guard.hpp"

namespace tamorlink {
namespace {

TEST(ReloadGuard, ReloadsOnceAndGivesUpOnAnEndSoonAfter) {
  using std::chrono::seconds;
  const ReloadGuard::Clock::time_point t0{seconds(1000)};
  const struct {
    seconds at;  // when the web process ended, from t0
    bool reload;
  } ends[] = {
      {seconds(0), true},     // the first end: reload
      {seconds(29), false},   // again within the window of that reload: give up
      {seconds(30), true},    // a refused end counts no reload: the window still runs from 0
      {seconds(31), false},
      {seconds(100), true},   // much later: a loss of its own
  };
  ReloadGuard guard;
  for (const auto& e : ends) {
    SCOPED_TRACE(e.at.count());
    EXPECT_EQ(guard.may_reload(t0 + e.at), e.reload);
  }
}

}  // namespace
}  // namespace tamorlink
