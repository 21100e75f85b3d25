// A running headless tracker, stopped and recentred from another process.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "main/shell_names.h"
#include "platform/named_event.h"
#include "running_tracker.h"

namespace veltrane::main {
namespace {

using platform::NamedEvent;

// A first pose is waited for so that the stop ends a loop that is really tracking.
TEST_F(RunningTracker, StopEndsTrackingWithTheClosingLines) {
  auto tracker = start_tracker(Face::Shown);
  ASSERT_TRUE(tracker);
  ASSERT_TRUE(tracker->wait_for_err("\ryaw=", hang_limit)) << "a pose before the stop: " << tracker->err_so_far();

  const auto result = stop(*tracker);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0u);
  EXPECT_EQ(result.out, "");
  // Status lines rewritten in place, then the stop's lines with a blank line between them.
  const std::regex shell_texts(
      "Tracking active\\. Run with --stop to quit\\.\n"
      "(\ryaw=[ +0-9.-]{6,} pitch=[ +0-9.-]{6,} roll=[ +0-9.-]{6,}  fps=[0-9]+\\.[0-9]  )+"
      "Stop signal received\\.\n\nVeltrane stopped\\.\n"
      // The runtime's own line as the process ends under Wine without DirectX.
      "(Failed to create DXGI factory\\.[\r\n]*)?");
  // regex_match, not search: the shell's texts must be exactly this, nothing before or after.
  EXPECT_TRUE(std::regex_match(without_log_lines(result.err), shell_texts)) << result.err;
}

// Two trackers one after the other in one test. stop() checks F9 is free after each, and neither
// may warn that F9 was taken.
TEST_F(RunningTracker, ATrackerStartedRightAfterAnotherHasEndedTakesF9) {
  const std::string warning = "could not register F9 recenter hotkey";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    auto tracker = start_tracker(Face::Shown);
    ASSERT_TRUE(tracker);
    ASSERT_TRUE(tracker->wait_for_err("\ryaw=", hang_limit)) << tracker->err_so_far();
    const auto result = stop(*tracker);
    EXPECT_EQ(result.exit_code, 0u) << result.err;
    EXPECT_EQ(result.err.find(warning), std::string::npos) << result.err;
  }
}

TEST_F(RunningTracker, RecenterIsTakenAtTheNextFrameWithAFace) {
  // The test creates the recenter event first, so the tracker uses that same event and the test
  // can watch it.
  auto event = NamedEvent::create(recenter_event_name, platform::NameApi::Wide);
  ASSERT_TRUE(event);
  auto tracker = start_tracker(Face::Shown);
  ASSERT_TRUE(tracker);
  ASSERT_TRUE(tracker->wait_for_err("\ryaw=", hang_limit)) << tracker->err_so_far();
  // It is checked as not set before the signal, so any clearing seen later follows --recenter.
  ASSERT_FALSE(event->is_set());

  const auto signal = veltrane(L"--recenter");
  EXPECT_EQ(signal.exit_code, 0u);
  EXPECT_EQ(signal.err, "Recenter signal sent.\n");
  EXPECT_EQ(signal.out, "");
  // The tracker shows it took the recenter by resetting the event, so the test waits for it to be
  // unset again.
  EXPECT_TRUE(eventually([&] { return !event->is_set(); })) << "the tracker never took the recenter";

  const auto result = stop(*tracker);
  EXPECT_EQ(result.exit_code, 0u) << result.err;
}

}  // namespace
}  // namespace veltrane::main
