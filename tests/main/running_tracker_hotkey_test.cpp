// The F9 hot key of a running headless tracker (a display is needed under Wine).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "running_tracker.h"

namespace veltrane::main {
namespace {

TEST_F(RunningTracker, F9HeldElsewhereIsReportedAndTrackingGoesOn) {
  constexpr int hotkey_id = 1;
  ASSERT_TRUE(RegisterHotKey(nullptr, hotkey_id, MOD_NOREPEAT, VK_F9));
  auto tracker = start_tracker(Face::Shown);
  ASSERT_TRUE(tracker);
  const std::string warning = "  WARN veltrane: could not register F9 recenter hotkey (already in use?)\n";
  EXPECT_TRUE(tracker->wait_for_err(warning, hang_limit)) << tracker->err_so_far();
  // Poses keep coming after the warning.
  EXPECT_TRUE(eventually([&] {
    const std::string err = tracker->err_so_far();
    const auto at = err.find(warning);
    return at != std::string::npos && err.find("\ryaw=", at) != std::string::npos;
  })) << tracker->err_so_far();
  UnregisterHotKey(nullptr, hotkey_id);

  const auto result = stop(*tracker);
  EXPECT_EQ(result.exit_code, 0u) << result.err;
  EXPECT_TRUE(result.err.ends_with("Stop signal received.\n\nVeltrane stopped.\n")) << result.err;
}

}  // namespace
}  // namespace veltrane::main
