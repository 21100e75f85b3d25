/*
 * Drives FreeTrackWriter, which steps per-axis smoothing toward a shared target pose and writes
 * each step into a FreeTrack block in a shared mapping. It is run both by calling pass directly
 * and through run_freetrack_writer on a detached thread governed by a RunFlag. Each test builds
 * its own mapping named after the test, reads blocks back with read, and polls with eventually
 * wherever another thread is involved. The tests cover radians, smoothing steps, a missing view,
 * stopping and handle release, target changes, and whole blocks under two writers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "output/freetrack_output.h"
#include "platform/file_mapping.h"
#include "support/eventually.h"
#include "tracking/pipeline/freetrack_writer.h"

namespace veltrane::tracking::pipeline {
namespace {

using namespace std::chrono_literals;
using output::FreeTrackBlock;
using output::FreeTrackOutput;
using output::FreeTrackOutputHandle;

// A FreeTrack output on a mapping of this test's own, so that tests running side by
// side (prefix-wide under Wine) never share a block.
std::string own_mapping_name() {
  // The current test's name makes each mapping distinct.
  return std::string("Veltrane_Test_Writer_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

FreeTrackOutputHandle own_output() {
  auto mapping = platform::FileMapping::create(own_mapping_name(), output::freetrack_mapping_size,
                                               platform::NameApi::Wide);
  EXPECT_TRUE(mapping);
  auto view = mapping->map(platform::FileMapping::Access::Write, output::freetrack_mapping_size);
  EXPECT_TRUE(view);
  return std::make_shared<FreeTrackOutput>(std::move(*mapping), std::move(*view));
}

TargetPoseHandle target_of(float yaw, float pitch, float roll) {
  auto target = make_target_pose();
  target->set({yaw, pitch, roll});
  return target;
}

// Waits (as a guard against hangs only) until the predicate holds.
template <class Predicate>
bool eventually(Predicate predicate) {
  // 20 s is only a cap; the predicate is polled every millisecond.
  return veltrane::testing::eventually(predicate, 20s, 1ms);
}

// After 1500 passes the axes sit exactly on the target, so the block holds it in radians: 90
// degrees is 1.5707964 as a float. data_id counts one per pass.
TEST(FreeTrackWriter, SettledPoseIsWrittenInRadiansWithTheRawFieldsEqual) {
  auto out = own_output();
  FreeTrackWriter writer(target_of(90.0f, -45.0f, 30.0f), out, smooth_time_from_smoothing(0.25f));
  constexpr int passes = 1500;
  for (int i = 0; i < passes; ++i) writer.pass();

  const auto block = out->read();
  ASSERT_TRUE(block);
  EXPECT_EQ(block->yaw, 1.5707964f);
  EXPECT_EQ(block->pitch, -0.7853982f);
  EXPECT_EQ(block->roll, 0.5235988f);
  EXPECT_EQ(block->raw_yaw, block->yaw);
  EXPECT_EQ(block->raw_pitch, block->pitch);
  EXPECT_EQ(block->raw_roll, block->roll);
  EXPECT_EQ(block->data_id, static_cast<std::uint32_t>(passes));
  EXPECT_EQ(block->cam_width, 100);
  EXPECT_EQ(block->cam_height, 250);
}

// The earlier writer leaves data_id at 500. The new writer's axes start from zero, not from the
// block, so yaw climbs 0.0372, 0.1420, 0.3026 degrees toward 10, while data_id goes on to 503.
TEST(FreeTrackWriter, EachPassWritesTheSpringsNewPoseAndANewWriterGlidesFromZero) {
  auto out = own_output();
  auto target = target_of(10.0f, 10.0f, -10.0f);
  {
    FreeTrackWriter earlier(target, out, smooth_time_from_smoothing(0.25f));
    for (int i = 0; i < 500; ++i) earlier.pass();
  }
  FreeTrackWriter writer(target, out, smooth_time_from_smoothing(0.25f));
  const double first_passes[] = {0.0372, 0.1420, 0.3026};
  for (const double degrees : first_passes) {
    writer.pass();
    const auto block = out->read();
    ASSERT_TRUE(block);
    EXPECT_NEAR(block->yaw, degrees * 0.017453292, 1e-4 * 0.017453292);
    // All three axes share one magnitude of 10 degrees, with roll's sign reversed, so their steps
    // match exactly.
    EXPECT_EQ(block->pitch, block->yaw);
    EXPECT_EQ(block->roll, -block->yaw);
    EXPECT_EQ(block->raw_yaw, block->yaw);
  }
  EXPECT_EQ(out->read()->data_id, 503u);
}

// Two outputs without a writable view: a mapping with an empty view, and no mapping at all. Passes
// still move the axes, to 1.2950 degrees after three passes at smoothing 0, but read gives nothing
// and the observer's bytes stay zero.
TEST(FreeTrackWriter, WithoutAViewNothingIsWrittenAndTheSmoothingGoesOn) {
  auto mapping = platform::FileMapping::create(own_mapping_name(), output::freetrack_mapping_size,
                                               platform::NameApi::Wide);
  ASSERT_TRUE(mapping);
  auto observer = mapping->map(platform::FileMapping::Access::Read, output::freetrack_mapping_size);
  ASSERT_TRUE(observer);
  auto reopened = platform::FileMapping::create(own_mapping_name(), output::freetrack_mapping_size,
                                                platform::NameApi::Wide);
  ASSERT_TRUE(reopened);

  for (auto out : {std::make_shared<FreeTrackOutput>(std::move(*reopened), platform::MappedView()),
                   std::make_shared<FreeTrackOutput>(std::nullopt, platform::MappedView())}) {
    FreeTrackWriter writer(target_of(10.0f, 0.0f, 0.0f), out, smooth_time_from_smoothing(0.0f));
    for (int i = 0; i < 3; ++i) writer.pass();
    EXPECT_NEAR(writer.axes()[0].current, 1.2950, 1e-4);
    EXPECT_FALSE(out->read());
  }
  const FreeTrackBlock zero{};
  EXPECT_EQ(std::memcmp(observer->data(), &zero, sizeof zero), 0);
}

// Once the flag is cleared, at most one more pass writes. data_id then holds still for 50 ms, and
// the thread drops its target and output handles, so each use_count returns to 1.
TEST(FreeTrackWriter, StopsWithinOnePassOnceItsRunFlagIsClearedAndLetsGoOfItsShares) {
  auto out = own_output();
  auto target = target_of(20.0f, 0.0f, 0.0f);
  auto run = RunFlag::create();
  std::thread(run_freetrack_writer, run, target, out, smooth_time_from_smoothing(0.25f)).detach();

  ASSERT_TRUE(eventually([&] { return out->read()->data_id >= 5; }));
  run.clear();
  const std::uint32_t at_clear = out->read()->data_id;
  // The writer holds a share of the target until it ends.
  ASSERT_TRUE(eventually([&] { return target.use_count() == 1 && out.use_count() == 1; }));
  const std::uint32_t at_end = out->read()->data_id;
  EXPECT_LE(at_end - at_clear, 1u);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(out->read()->data_id, at_end);
}

TEST(FreeTrackWriter, FollowsTheTargetAsTheFrameLoopReplacesIt) {
  auto out = own_output();
  auto target = make_target_pose();
  auto run = RunFlag::create();
  std::thread(run_freetrack_writer, run, target, out, smooth_time_from_smoothing(0.0f)).detach();

  target->set({-20.0f, 5.0f, 1.0f});
  // At smoothing 0 the axes still reach the exact target: -20 degrees becomes -0.34906584 radians.
  EXPECT_TRUE(eventually([&] { return out->read()->yaw == -0.34906584f; }));
  target->set({30.0f, 5.0f, 1.0f});
  EXPECT_TRUE(eventually([&] { return out->read()->yaw == 0.5235988f; }));
  run.clear();
  EXPECT_TRUE(eventually([&] { return out.use_count() == 1; }));
}

TEST(FreeTrackWriter, TwoWritersSharingTheOutputNeverInterleaveABlock) {
  auto out = own_output();
  // Each writer's three axes follow the same target, so every block one writer wrote
  // whole has yaw == pitch == roll; a block mixed from two writers does not.
  constexpr int passes_each = 20000;
  std::atomic<bool> writing{true};
  auto write = [&](float degrees) {
    FreeTrackWriter writer(target_of(degrees, degrees, degrees), out, smooth_time_from_smoothing(0.0f));
    for (int i = 0; i < passes_each; ++i) writer.pass();
  };
  std::thread reader([&] {
    while (writing.load()) {
      const auto block = out->read();
      ASSERT_EQ(block->pitch, block->yaw);
      ASSERT_EQ(block->roll, block->yaw);
      ASSERT_EQ(block->raw_yaw, block->yaw);
      ASSERT_EQ(block->raw_roll, block->yaw);
    }
  });
  std::thread first(write, 40.0f);
  std::thread second(write, -40.0f);
  first.join();
  second.join();
  // The reader is stopped only after both writers have joined, so it also checks their final
  // blocks.
  writing.store(false);
  reader.join();
  // Every write of either writer counted once.
  EXPECT_EQ(out->read()->data_id, 2u * passes_each);
}

}  // namespace
}  // namespace veltrane::tracking::pipeline
