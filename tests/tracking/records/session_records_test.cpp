/*
 * Exercises the records shared between tracking threads. A one-slot frame channel drops an offer
 * while its slot is full or its receiver is gone, and its receiver blocks until a frame arrives or
 * the sender ends. EngineError::make builds error text, including from another EngineError. The
 * tracker status is held through a pointer, and copies of a run flag share one state.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tracking/records/engine_error.h"
#include "tracking/records/frame_channel.h"
#include "tracking/records/session_records.h"

namespace veltrane::tracking::pipeline {
namespace {

// Builds a one-row frame of width × 3 bytes, all set to 7, so the received width tells which offer
// got through.
WinkFrame frame_of_width(std::uint32_t width) {
  WinkFrame frame;
  frame.width = width;
  frame.height = 1;
  frame.rgb.assign(width * 3u, 7);
  return frame;
}

TEST(FrameChannel, BusyWorkerKeepsTheFirstOfferAndDropsTheSecond) {
  auto [sender, receiver] = make_frame_channel();
  EXPECT_TRUE(sender.ready());
  EXPECT_TRUE(sender.offer(frame_of_width(1)));
  // The slot stays full until receive takes the frame; ready is true again only after that.
  EXPECT_FALSE(sender.ready());
  EXPECT_FALSE(sender.offer(frame_of_width(2)));
  const auto got = receiver.receive();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->width, 1u);
  EXPECT_TRUE(sender.ready());
}

TEST(FrameChannel, OfferAfterTheWorkerEndedIsDroppedQuietly) {
  auto [sender, receiver] = make_frame_channel();
  { auto gone = std::move(receiver); }
  // With the receiver gone, ready is false and offer returns false instead of blocking or failing
  // loudly.
  EXPECT_FALSE(sender.ready());
  EXPECT_FALSE(sender.offer(frame_of_width(1)));
}

TEST(FrameChannel, WaitingWorkerGetsTheLastMessageThenSeesTheChannelClosed) {
  auto [sender, receiver] = make_frame_channel();
  std::optional<WinkFrame> first;
  bool closed = false;
  // The receiver is moved into the thread, so only dropping the sender can end its second receive;
  // the first still gets the frame offered before the drop.
  std::thread worker([&, r = std::move(receiver)]() mutable {
    first = r.receive();
    closed = !r.receive().has_value();
  });
  sender.offer(frame_of_width(5));
  { auto dropped = std::move(sender); }
  worker.join();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width, 5u);
  EXPECT_TRUE(closed);
}

TEST(FrameChannel, ReceiverBlockedOnAnEmptySlotWakesWhenTheSenderIsDropped) {
  auto [sender, receiver] = make_frame_channel();
  std::thread worker([r = std::move(receiver)]() mutable { EXPECT_FALSE(r.receive().has_value()); });
  { auto dropped = std::move(sender); }
  worker.join();
}

TEST(EngineError, CauseThatIsAnEngineErrorContributesItsWholeText) {
  const auto cause = EngineError::make("session builder: {}", "no runtime");
  const auto error = EngineError::make("load face model: {}", cause);
  // The cause's whole text replaces {}, so both prefixes appear, and the largest 64-bit unsigned
  // value is written in full decimal.
  EXPECT_EQ(error.text(), "load face model: session builder: no runtime");
  EXPECT_EQ(EngineError::make("camera open failed (index {}): {}", 18446744073709551615ull, "gone").text(),
            "camera open failed (index 18446744073709551615): gone");
}

TEST(TrackerStatus, StartsStoppedAndEmptyAndFailSetsErrorAndClearsRunning) {
  auto status = make_tracker_status();
  auto fields = status->copy();
  EXPECT_FALSE(fields.running);
  EXPECT_FALSE(fields.last_error);
  EXPECT_FALSE(fields.pose);
  status->set_running(true);
  status->publish(PoseSnapshot{1, 2, 3, 4, 5, 6, 30});
  // fail sets the error and clears running but leaves the last published pose in place.
  status->fail("pipeline broke");
  fields = status->copy();
  EXPECT_FALSE(fields.running);
  EXPECT_EQ(fields.last_error, "pipeline broke");
  EXPECT_EQ(fields.pose, (PoseSnapshot{1, 2, 3, 4, 5, 6, 30}));  // kept after the failure
}

TEST(RunFlag, CreatedSetAndClearedForEveryHolder) {
  const auto flag = RunFlag::create();
  const auto holder = flag;
  EXPECT_TRUE(holder.is_set());
  // clear through one copy is seen through the other, so copies share a single flag.
  flag.clear();
  EXPECT_FALSE(holder.is_set());
}

}  // namespace
}  // namespace veltrane::tracking::pipeline
