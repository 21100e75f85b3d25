/*
 * Checks the shared recenter signal held in a named event: take() reports a set signal once and
 * resets it, so only the first tracker to poll sees it. On Windows a separate peer process opens
 * the same name to set or read the event, and a set fails with exit code 3 once no tracker holds
 * the event.
 */
#include <gtest/gtest.h>

#include "platform/named_event.h"
#include "tracking/pipeline/centring.h"
#if defined(_WIN32)
#include "support/child_process.h"
#include "support/test_folder.h"
#endif

namespace veltrane::tracking::pipeline {
namespace {

TEST(RecenterEvent, OnlyTheFirstTrackerToPollASignalRecentres) {
  auto first = RecenterEvent::create();
  auto second = RecenterEvent::create();
  ASSERT_TRUE(first.exists());
  ASSERT_TRUE(second.exists());
  // Nothing has set the event yet.
  EXPECT_FALSE(first.take());

  auto signal = platform::NamedEvent::open_for_modify(recenter_event_name);
  ASSERT_TRUE(signal);
  ASSERT_TRUE(signal->set());
  // take() resets the event, so the other tracker and a second poll both see false.
  EXPECT_TRUE(second.take());
  EXPECT_FALSE(first.take());
  EXPECT_FALSE(second.take());
  EXPECT_FALSE(signal->is_set());

  ASSERT_TRUE(signal->set());
  EXPECT_TRUE(first.take());
  // A default-constructed event has no event, so take() is always false.
  EXPECT_FALSE(RecenterEvent().take());  // no event: recentring is off
}

#if defined(_WIN32)
// The peer opens the event by name as `--recenter` does, in a process of its own.
testing::ChildResult run_peer(const wchar_t* command) {
  testing::ChildOptions options;
  options.arguments = {command, L"Global\\Veltrane_Recenter"};
  return testing::run_child(testing::bin_folder() / "recenter_peer.exe", options);
}

TEST(RecenterEvent, ASignalFromAnotherProcessIsSeenAndResetHere) {
  auto tracker = RecenterEvent::create();
  ASSERT_TRUE(tracker.exists());
  EXPECT_EQ(run_peer(L"state").out, "clear");
  EXPECT_EQ(run_peer(L"set").exit_code, 0u);
  EXPECT_EQ(run_peer(L"state").out, "set");
  EXPECT_TRUE(tracker.take());
  EXPECT_EQ(run_peer(L"state").out, "clear");
  EXPECT_FALSE(tracker.take());
}

TEST(RecenterEvent, TheEventLivesOnlyWhileATrackerHoldsIt) {
  {
    auto tracker = RecenterEvent::create();
    ASSERT_TRUE(tracker.exists());
    EXPECT_EQ(run_peer(L"set").exit_code, 0u);
  }
  // The tracker's scope has ended, so the peer finds no event to open.
  EXPECT_EQ(run_peer(L"set").exit_code, 3u);  // nothing to open
}
#endif

}  // namespace
}  // namespace veltrane::tracking::pipeline
