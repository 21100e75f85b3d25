#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "../run/run_fixtures.h"
#include "overlay_fakes.h"
#include "support/test_folder.h"

namespace veltrane::calibration::overlay {
namespace {

using namespace std::chrono_literals;
using testing::Input;
using testing::OverlayDriver;
using testing::Shape;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr RawPose ahead{5.0f, -3.0f, 1.0f};

// Files of a finished run land in a folder of the test's own.
class OverlayFrames : public ::testing::Test {
 protected:
  veltrane::testing::TestFolder folder;
  veltrane::testing::ExecutableFolderOverride beside{folder.path()};
  OverlayDriver d;

  // When the current dot appeared, after the start.
  std::chrono::nanoseconds shown() const { return d.overlay.dot_shown_at - OverlayDriver::start; }
  // Captures the current dot by a click on its first settled frame, which reads `pose`.
  void capture_next(RawPose pose) {
    d.pose = pose;
    d.frame(shown() + 450ms, {.click = true});
  }
};

TEST_F(OverlayFrames, EveryFrameAsksForTheNextOneAndPlacesTheWindowOnce) {
  d.monitor.reset();
  d.frame(0ms);
  EXPECT_EQ(d.commands.repaints, std::vector{16ms});
  EXPECT_TRUE(d.commands.moves.empty());
  d.monitor = Size{2560.0f, 1440.0f};
  d.frame(16ms);
  ASSERT_EQ(d.commands.moves.size(), 1u);
  EXPECT_EQ(d.commands.moves[0].x, 0.0f);
  EXPECT_EQ(d.commands.moves[0].y, 0.0f);
  ASSERT_EQ(d.commands.sizes.size(), 1u);
  EXPECT_EQ(d.commands.sizes[0].width, 2560.0f);
  EXPECT_EQ(d.commands.sizes[0].height, 1440.0f);
  d.frame(32ms);
  EXPECT_TRUE(d.commands.moves.empty());
  EXPECT_TRUE(d.commands.sizes.empty());
  EXPECT_EQ(d.commands.repaints, std::vector{16ms});
}

TEST_F(OverlayFrames, AClickCapturesOnlyOnceTheDotHasSettled) {
  d.pose = ahead;
  d.frame(300ms, {.click = true});
  d.frame(400ms, {.click = true});  // not more than 400 ms yet
  EXPECT_TRUE(d.overlay.recent.empty());
  d.frame(440ms);  // buffered now, but the earlier clicks were dropped, not kept
  EXPECT_EQ(d.overlay.recent.size(), 1u);
  EXPECT_TRUE(d.overlay.samples.empty());
  d.pose = RawPose{7.0f, -1.0f, 3.0f};
  d.frame(450ms, {.click = true});
  ASSERT_EQ(d.overlay.samples.size(), 1u);
  EXPECT_EQ(d.overlay.samples[0], (CalibrationSample{6.0f, -2.0f, 2.0f, Dot::Center}));
  EXPECT_EQ(d.overlay.dot_index, 1u);
  EXPECT_EQ(shown(), 450ms);
  EXPECT_TRUE(d.overlay.recent.empty());
  EXPECT_FALSE(d.overlay.steady_since);

  // The next dot needs its own settle time; its one buffered pose is its sample.
  d.frame(800ms, {.click = true});
  EXPECT_EQ(d.overlay.samples.size(), 1u);
  d.pose.reset();
  d.frame(850ms);
  d.pose = RawPose{-20.0f, 8.5f, 0.25f};
  d.frame(900ms, {.click = true});
  ASSERT_EQ(d.overlay.samples.size(), 2u);
  EXPECT_EQ(d.overlay.samples[1], (CalibrationSample{-20.0f, 8.5f, 0.25f, Dot::TopLeft}));
}

TEST_F(OverlayFrames, TheSampleIsTheMeanOfTheLastTwelvePoses) {
  for (int i = 1; i <= 20; ++i) {
    d.pose = RawPose{static_cast<float>(i), -static_cast<float>(i), 0.5f};
    d.frame(500ms + i * 10ms);
  }
  EXPECT_EQ(d.overlay.recent.size(), 12u);
  d.pose.reset();  // a click with no tracker running captures what is buffered
  d.frame(800ms, {.click = true});
  ASSERT_EQ(d.overlay.samples.size(), 1u);
  EXPECT_EQ(d.overlay.samples[0], (CalibrationSample{14.5f, -14.5f, 0.5f, Dot::Center}));  // 9..20
}

TEST_F(OverlayFrames, AClickWithNothingBufferedCapturesNothing) {
  d.frame(500ms, {.click = true});
  EXPECT_EQ(d.overlay.dot_index, 0u);
  EXPECT_TRUE(d.overlay.samples.empty());
}

// Holding still from the first settled frame (416 ms) captures 1.4 s later: in the first
// frame after 1816 ms.
TEST_F(OverlayFrames, HoldingStillCapturesWithoutAClick) {
  d.pose = ahead;
  std::chrono::milliseconds t = 0ms;
  for (; t <= 1808ms; t += 16ms) d.frame(t);
  EXPECT_EQ(d.overlay.steady_since, OverlayDriver::start + 416ms);
  EXPECT_TRUE(d.overlay.samples.empty());
  d.frame(t);
  ASSERT_EQ(d.overlay.samples.size(), 1u);
  EXPECT_EQ(d.overlay.samples[0], (CalibrationSample{5.0f, -3.0f, 1.0f, Dot::Center}));
}

TEST_F(OverlayFrames, AMoveOfTwoAndAHalfDegreesRestartsTheHold) {
  struct Case {
    RawPose step;
    bool restarts;
  };
  const Case cases[] = {
      {{2.49f, 0, 0}, false}, {{2.5f, 0, 0}, true},  {{0, -2.5f, 0}, true},
      {{0, 0, 2.5f}, true},   {{0, 2.49f, -2.49f}, false},
  };
  for (const auto& c : cases) {
    OverlayDriver h;
    h.pose = RawPose{0, 0, 0};
    h.frame(420ms);
    h.frame(436ms);
    ASSERT_EQ(h.overlay.steady_since, OverlayDriver::start + 436ms);
    h.pose = c.step;
    h.frame(452ms);
    h.frame(468ms);
    const auto expected = c.restarts ? OverlayDriver::start + 468ms : OverlayDriver::start + 436ms;
    EXPECT_EQ(h.overlay.steady_since, expected) << c.step.yaw << " " << c.step.pitch << " " << c.step.roll;
  }
}

// A pose that is no look at the screen is not buffered and restarts the hold: beyond 90
// degrees, or not a number in any axis.
TEST_F(OverlayFrames, APoseBeyondNinetyDegreesOrNotANumberIsNotBuffered) {
  const RawPose invalid[] = {{91, 0, 0}, {0, -90.5f, 0}, {0, 0, 91}, {nan, 0, 0}, {0, nan, 0}, {0, 0, nan}};
  for (const auto& pose : invalid) {
    OverlayDriver h;
    h.pose = RawPose{0, 0, 0};
    h.frame(420ms);
    h.frame(436ms);
    ASSERT_TRUE(h.overlay.steady_since);
    h.pose = pose;
    h.frame(452ms);
    EXPECT_EQ(h.overlay.recent.size(), 2u) << pose.yaw << " " << pose.pitch << " " << pose.roll;
    EXPECT_FALSE(h.overlay.steady_since) << pose.yaw << " " << pose.pitch << " " << pose.roll;
  }
  // 90 itself is a pose.
  OverlayDriver h;
  h.pose = RawPose{90, -90, 90};
  h.frame(420ms);
  EXPECT_EQ(h.overlay.recent.size(), 1u);
}

// A tracker that publishes no number for a dot must not give an accepted run a
// calibration file the tracker refuses.
TEST_F(OverlayFrames, NoRunSavesAValueThatIsNotANumber) {
  const auto looks = calibration::test_runs::example_samples();
  for (const auto& look : looks) {
    d.pose = RawPose{nan, nan, nan};
    d.frame(shown() + 440ms);
    d.frame(shown() + 445ms, {.click = true});  // only the unusable pose so far: no capture
    ASSERT_EQ(d.overlay.samples.size(), static_cast<std::size_t>(look.dot));
    capture_next({look.yaw, look.pitch, look.roll});
  }
  ASSERT_TRUE(d.overlay.done);
  EXPECT_EQ(veltrane::testing::read_file(folder / "calibration.json"),
            calibration::test_runs::example_calibration_text);
}

TEST_F(OverlayFrames, AFrameWithoutAPoseKeepsTheHoldAndItsPoses) {
  d.pose = ahead;
  d.frame(420ms);
  d.frame(436ms);
  d.pose.reset();  // the tracker stopped
  d.frame(1000ms);
  EXPECT_EQ(d.overlay.recent.size(), 2u);
  EXPECT_EQ(d.overlay.steady_since, OverlayDriver::start + 436ms);
  EXPECT_EQ(d.painter.texts().front(), "Tracker not running \u2014 start Veltrane first");
  d.frame(1836ms);  // exactly 1.4 s is not more
  EXPECT_TRUE(d.overlay.samples.empty());
  d.frame(1837ms);
  ASSERT_EQ(d.overlay.samples.size(), 1u);
  EXPECT_EQ(d.overlay.samples[0].yaw, 5.0f);
}

TEST_F(OverlayFrames, EscapeClosesOnEveryScreenAndNothingIsDrawn) {
  d.monitor.reset();  // not even placed yet
  d.frame(0ms, {.escape = true});
  EXPECT_EQ(d.commands.closes, 1);
  EXPECT_TRUE(d.painter.shapes.empty());
  EXPECT_EQ(d.pose_reads, 0);

  d.overlay.failure = "Some dots were not captured";
  d.frame(16ms, {.escape = true, .space = true});
  EXPECT_EQ(d.commands.closes, 1);
  EXPECT_TRUE(d.painter.shapes.empty());
  EXPECT_TRUE(d.overlay.failure);

  d.overlay.failure.reset();
  d.overlay.done = true;
  d.frame(32ms, {.escape = true});
  EXPECT_EQ(d.commands.closes, 1);
  EXPECT_TRUE(d.painter.shapes.empty());
}

TEST_F(OverlayFrames, SpaceRestartsOnlyARejectedRun) {
  capture_next(ahead);
  d.frame(shown() + 100ms, {.space = true});  // the dot screen
  EXPECT_EQ(d.overlay.dot_index, 1u);

  // Five more looks straight ahead: too small a head turn.
  for (int i = 0; i < 5; ++i) capture_next(ahead);
  ASSERT_TRUE(d.overlay.failure);
  EXPECT_EQ(*d.overlay.failure, "Left-right head turn was too small (0 deg) - turn your head more");
  EXPECT_TRUE(std::filesystem::exists(folder / "calibration_debug.txt"));
  EXPECT_FALSE(std::filesystem::exists(folder / "calibration.json"));

  const auto at = shown();
  d.frame(at + 10ms, {.click = true});  // the rejection screen ignores everything else
  EXPECT_EQ(d.painter.texts(), (std::vector<std::string>{"Calibration not valid", *d.overlay.failure,
                                                         "Press SPACE to try again,  ESC to cancel"}));
  EXPECT_EQ(d.overlay.samples.size(), 6u);

  d.frame(at + 20ms, {.space = true});
  EXPECT_FALSE(d.overlay.failure);
  EXPECT_EQ(d.overlay.dot_index, 0u);
  EXPECT_TRUE(d.overlay.samples.empty());
  EXPECT_EQ(shown(), at + 20ms);
  // The same frame goes on with the first dot's screen.
  EXPECT_EQ(d.painter.texts().front(), "Look at the CENTER dot  (1/6)  \u2014  look at the dot and CLICK");
  // A full settle time again.
  d.frame(at + 320ms, {.click = true});
  EXPECT_TRUE(d.overlay.samples.empty());
  d.frame(at + 500ms, {.click = true});
  EXPECT_EQ(d.overlay.samples.size(), 1u);
}

TEST_F(OverlayFrames, AnAcceptedRunShowsItsScreenAndClosesAfterOnePointSixSeconds) {
  const auto looks = calibration::test_runs::example_samples();
  for (const auto& look : looks) capture_next({look.yaw, look.pitch, look.roll});
  // The sixth capture's frame still paints the dot screen: six captured dots, nothing else.
  EXPECT_EQ(d.painter.count(Shape::Kind::Filled), 6u);
  EXPECT_EQ(d.painter.count(Shape::Kind::Outline), 6u);
  EXPECT_TRUE(d.painter.texts().empty());
  ASSERT_TRUE(d.overlay.done);
  const auto at = shown();
  EXPECT_EQ(d.overlay.completed_at, OverlayDriver::start + at);
  EXPECT_EQ(d.overlay.samples, looks);
  EXPECT_EQ(veltrane::testing::read_file(folder / "calibration_samples.txt"),
            calibration::test_runs::example_samples_report);

  const int reads = d.pose_reads;
  d.frame(at + 1600ms, {.space = true, .click = true});
  EXPECT_EQ(d.painter.texts(), std::vector<std::string>{"Calibration complete"});
  EXPECT_EQ(d.commands.closes, 0);
  d.frame(at + 1600ms + 1ns);
  EXPECT_EQ(d.commands.closes, 1);
  d.frame(at + 1616ms);
  EXPECT_EQ(d.commands.closes, 1);  // once per frame, until the window is gone
  EXPECT_EQ(d.painter.texts(), std::vector<std::string>{"Calibration complete"});
  EXPECT_EQ(d.pose_reads, reads);  // no more pose reads once done
  EXPECT_EQ(d.overlay.samples.size(), 6u);
}

// A run whose calibration.json cannot be written ends on the rejection screen with the
// reason, and Space starts again.
TEST_F(OverlayFrames, ARunThatCannotBeSavedIsShownAsRejected) {
  std::filesystem::create_directory(folder / "calibration.json");
  const auto looks = calibration::test_runs::example_samples();
  for (const auto& look : looks) capture_next({look.yaw, look.pitch, look.roll});
  ASSERT_TRUE(d.overlay.failure);
  EXPECT_TRUE(d.overlay.failure->starts_with("Could not save calibration.json: ")) << *d.overlay.failure;
  EXPECT_FALSE(d.overlay.done);
  EXPECT_FALSE(d.overlay.completed_at);
  EXPECT_FALSE(std::filesystem::exists(folder / "calibration_debug.txt"));

  const auto at = shown();
  d.frame(at + 1700ms);  // no close after the accepted run's delay
  EXPECT_EQ(d.commands.closes, 0);
  EXPECT_EQ(d.painter.texts(), (std::vector<std::string>{"Calibration not valid", *d.overlay.failure,
                                                         "Press SPACE to try again,  ESC to cancel"}));

  std::filesystem::remove(folder / "calibration.json");
  d.frame(at + 1716ms, {.space = true});
  EXPECT_FALSE(d.overlay.failure);
  EXPECT_EQ(d.overlay.dot_index, 0u);
  EXPECT_TRUE(d.overlay.samples.empty());
  EXPECT_EQ(d.painter.texts().front(), "Look at the CENTER dot  (1/6)  \u2014  look at the dot and CLICK");
  for (const auto& look : looks) capture_next({look.yaw, look.pitch, look.roll});
  EXPECT_TRUE(d.overlay.done);
  EXPECT_EQ(veltrane::testing::read_file(folder / "calibration.json"),
            calibration::test_runs::example_calibration_text);
}

TEST_F(OverlayFrames, AtMostOneCaptureAFrame) {
  d.pose = ahead;
  for (std::chrono::milliseconds t = 0ms; t <= 1808ms; t += 16ms) d.frame(t);
  d.frame(1824ms, {.click = true});  // held long enough and clicked
  EXPECT_EQ(d.overlay.samples.size(), 1u);
}

}  // namespace
}  // namespace veltrane::calibration::overlay
