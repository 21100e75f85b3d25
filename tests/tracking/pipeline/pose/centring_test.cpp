#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "calibration/calibration_file.h"
#include "tracking/pipeline/centring.h"
#include "support/test_folder.h"

namespace veltrane::tracking::pipeline {
namespace {

using calibration::Calibration;

TEST(CalibratedCentre, ChoosesTheSideGainBySignWithFallbacks) {
  Calibration c;
  c.center_yaw = 2.0f;
  c.center_pitch = -1.0f;
  c.center_roll = 0.5f;
  c.gain_yaw = 3.0f;
  c.gain_pitch = 4.0f;
  c.gain_roll = 1.0f;
  c.gain_yaw_left = 5.0f;
  c.gain_yaw_right = 6.0f;
  c.gain_pitch_up = 7.0f;
  c.gain_pitch_down = 8.0f;
  c.yaw_left_rel = -20.0f;  // left lies at lower raw yaw
  c.pitch_top_rel = 11.0f;  // up lies at higher raw pitch

  struct Case {
    const char* what;
    void (*change)(Calibration&);
    PoseTriple filtered;
    float yaw_gain, pitch_gain;
  };
  const Case cases[] = {
      {"left and up", [](Calibration&) {}, {-5.0f, 3.0f, 0.0f}, 5.0f, 7.0f},
      {"right and down", [](Calibration&) {}, {9.0f, -4.0f, 0.0f}, 6.0f, 8.0f},
      {"exactly at the centre counts as positive", [](Calibration&) {}, {2.0f, -1.0f, 0.0f}, 6.0f, 7.0f},
      {"sides not told apart", [](Calibration& k) { k.yaw_left_rel = k.pitch_top_rel = 0.0f; }, {-5.0f, 3.0f, 0.0f},
       3.0f, 4.0f},
      {"sides not told apart, other side", [](Calibration& k) { k.yaw_left_rel = k.pitch_top_rel = -0.0f; },
       {9.0f, -4.0f, 0.0f}, 3.0f, 4.0f},
      {"left unmeasured", [](Calibration& k) { k.gain_yaw_left = 0.0f; }, {-5.0f, 3.0f, 0.0f}, 3.0f, 7.0f},
      {"left unmeasured, right side", [](Calibration& k) { k.gain_yaw_left = 0.0f; }, {9.0f, 3.0f, 0.0f}, 6.0f, 7.0f},
      {"negative side gain", [](Calibration& k) { k.gain_pitch_down = -2.0f; }, {9.0f, -4.0f, 0.0f}, 6.0f, 4.0f},
      {"positive rel", [](Calibration& k) { k.yaw_left_rel = 20.0f; }, {-5.0f, 3.0f, 0.0f}, 6.0f, 7.0f},
  };
  for (const auto& test : cases) {
    Calibration k = c;
    test.change(k);
    const CentreAndGains result = calibrated_centre_and_gains(k, test.filtered);
    EXPECT_EQ(result.centre, (PoseTriple{2.0f, -1.0f, 0.5f})) << test.what;
    EXPECT_EQ(result.gains, (PoseTriple{test.yaw_gain, test.pitch_gain, 1.0f})) << test.what;
  }
}

// Feeds poses to the automatic centre; returns the 1-based frame of the first output.
int first_output_frame(AutoCenter& centre, float (*yaw_at)(int frame), int limit = 400) {
  for (int frame = 1; frame <= limit; ++frame) {
    if (centre.centre_for({yaw_at(frame), 1.0f, -1.0f})) return frame;
  }
  return 0;
}

TEST(AutoCenter, WarmsUpFor120FramesThenTakesTheMeanOf18StillOnes) {
  AutoCenter centre;
  // Slow drift, 0.01 degrees per frame: still.
  for (int frame = 1; frame <= 138; ++frame) {
    EXPECT_FALSE(centre.centre_for({0.01f * static_cast<float>(frame), 1.0f, -1.0f})) << frame;
    EXPECT_EQ(centre.warmup_frames(), static_cast<std::uint32_t>(frame < 120 ? frame : 120));
  }
  EXPECT_TRUE(centre.centered());  // found at frame 138, which still gives zero
  const auto found = centre.centre_for({50.0f, 50.0f, 50.0f});
  ASSERT_TRUE(found);
  float sum = 0.0f;
  for (int frame = 121; frame <= 138; ++frame) sum = sum + 0.01f * static_cast<float>(frame);
  EXPECT_EQ(*found, (PoseTriple{sum / 18.0f, 1.0f, -1.0f}));
  // Frames with output do not refresh the previous pose.
  EXPECT_EQ(centre.previous_pose()->yaw, 0.01f * 138.0f);
}

TEST(AutoCenter, AMovementAbove08DegreesStartsTheStillStretchAgain) {
  struct Case {
    float (*yaw_at)(int);
    int first_output;
  };
  const Case cases[] = {
      {[](int) { return 3.0f; }, 139},
      // Exactly 0.8 between frames counts as still.
      {[](int f) { return f % 2 == 0 ? 0.8f : 0.0f; }, 139},
      // At frame 125 the head moves 0.9 and stays: 121 to 124 are dropped, 125 is not
      // kept, and the stretch runs from 126 to 143.
      {[](int f) { return f < 125 ? 0.0f : 0.9f; }, 144},
      // A one-frame twitch at 130 empties the stretch twice (130 and 131).
      {[](int f) { return f == 130 ? 1.0f : 0.0f; }, 132 + 18},
  };
  for (const auto& c : cases) {
    AutoCenter centre;
    EXPECT_EQ(first_output_frame(centre, c.yaw_at), c.first_output);
  }
  AutoCenter kept;
  first_output_frame(kept, [](int f) { return f < 125 ? 0.0f : 0.9f; });
  EXPECT_NEAR(kept.centre_for({}).value().yaw, 0.9f, 1e-6f);  // nothing of the earlier stretch
}

TEST(AutoCenter, ARestartDiscardsTheCentreAndWarmsUpFromZero) {
  AutoCenter centre;
  ASSERT_EQ(first_output_frame(centre, [](int) { return 0.0f; }), 139);
  centre.restart();
  EXPECT_FALSE(centre.centered());
  EXPECT_EQ(centre.warmup_frames(), 0u);
  EXPECT_EQ(first_output_frame(centre, [](int) { return 4.0f; }), 139);
  EXPECT_EQ(centre.centre_for({}).value().yaw, 4.0f);
}

class CalibrationWatchTest : public ::testing::Test {
 protected:
  // Stamps set explicitly: two quick writes can share one.
  void write(const Calibration& c, int second) {
    ASSERT_TRUE(calibration::write_calibration_file(file, c));
    std::filesystem::last_write_time(file, base + std::chrono::seconds(second));
  }
  // Runs pose frames up to and including the next reload check.
  void run_to_check(CalibrationWatch& watch, int frames = CalibrationWatch::check_interval) {
    for (int i = 0; i < frames; ++i) watch.on_pose_frame();
  }

  testing::TestFolder folder;
  std::filesystem::path file = folder / "calibration.json";
  std::filesystem::file_time_type base = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  Calibration first{1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0};
  Calibration second{-1, -2, -3, 2, 2, 1, 0, 0, 0, 0, 0, 0};
};

TEST_F(CalibrationWatchTest, LoadsAtSetUpAndPicksUpAReplacedFileAtThe30thFrame) {
  write(first, 0);
  auto watch = CalibrationWatch::open(file);
  EXPECT_EQ(watch.calibration(), first);
  ASSERT_TRUE(watch.write_stamp());

  write(second, 10);
  run_to_check(watch, 29);
  EXPECT_EQ(watch.calibration(), first);
  watch.on_pose_frame();
  EXPECT_EQ(watch.calibration(), second);

  // New content under the old stamp is not looked at; a new stamp reloads it, even
  // when the content is the same.
  write(first, 10);
  run_to_check(watch);
  EXPECT_EQ(watch.calibration(), second);
  std::filesystem::last_write_time(file, base + std::chrono::seconds(20));
  run_to_check(watch);
  EXPECT_EQ(watch.calibration(), first);
}

TEST_F(CalibrationWatchTest, ADeletedFileDropsTheCalibrationAndANewOneBringsItBack) {
  write(first, 0);
  auto watch = CalibrationWatch::open(file);
  std::filesystem::remove(file);
  run_to_check(watch, 29);
  EXPECT_TRUE(watch.calibration());
  watch.on_pose_frame();
  EXPECT_FALSE(watch.calibration());
  EXPECT_FALSE(watch.write_stamp());

  folder.write("calibration.json", "{not json");
  run_to_check(watch);
  EXPECT_FALSE(watch.calibration());
  EXPECT_TRUE(watch.write_stamp());
  write(second, 5);
  run_to_check(watch);
  EXPECT_EQ(watch.calibration(), second);
}

TEST_F(CalibrationWatchTest, AFileThatAppearsLaterIsLoaded) {
  auto watch = CalibrationWatch::open(file);
  EXPECT_FALSE(watch.calibration());
  EXPECT_FALSE(watch.write_stamp());
  run_to_check(watch);
  write(first, 0);
  run_to_check(watch);
  EXPECT_EQ(watch.calibration(), first);
}

TEST_F(CalibrationWatchTest, ARewriteWithinTheSameSecondIsSeen) {
  // The stamp is finer than whole seconds, so a file replaced a moment after it was
  // loaded (the overlay finishing a write the tracker caught half-done) is reloaded.
  folder.write("calibration.json", "{");
  auto watch = CalibrationWatch::open(file);
  EXPECT_FALSE(watch.calibration());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(calibration::write_calibration_file(file, first));
  run_to_check(watch);
  EXPECT_EQ(watch.calibration(), first);
}

TEST_F(CalibrationWatchTest, TheSessionsWatchUsesTheFileBesideTheExecutable) {
  testing::ExecutableFolderOverride beside(folder.path());
  write(second, 0);
  EXPECT_EQ(CalibrationWatch::open().calibration(), second);
}

}  // namespace
}  // namespace veltrane::tracking::pipeline
