#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "calibration/calibration_file.h"
#include "platform/named_event.h"
#include "tracking/pipeline/pose_processor.h"
#include "support/test_folder.h"

namespace veltrane::tracking::pipeline {
namespace {

using calibration::Calibration;

// Each test's own event: under Wine named objects are shared by every process of the
// prefix, and the tests run in parallel.
std::string test_event_name() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string("Global\\Veltrane_Test_Recenter_") + info->name();
}
constexpr std::chrono::nanoseconds frame_time{33'333'333};
const PoseInstant start = PoseInstant{} + std::chrono::seconds(100);

// The headless front end's values.
PoseSettings headless_settings() { return {2.5f, 2.0f, 1.0f, 3.0f, true, ChannelShaping{}}; }

// A session's pose processing beside a reference filter chain fed the same poses, so
// that each frame's filtered pose is known exactly.
class PoseProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto signal = platform::NamedEvent::create(test_event_name(), platform::NameApi::Ansi);
    ASSERT_TRUE(signal);
    signal_.emplace(std::move(*signal));
    signal_->reset();
  }

  void build(const PoseSettings& settings = headless_settings()) {
    auto event = platform::NamedEvent::create(test_event_name(), platform::NameApi::Ansi);
    ASSERT_TRUE(event);
    processor_ = std::make_unique<PoseProcessor>(settings, CalibrationWatch::open(file_),
                                                 RecenterEvent(std::move(*event)), start);
    reference_ = std::make_unique<PoseFilterChain>(settings.spike_clamp, start);
  }

  // One pose frame; `filtered` receives the frame's filtered pose.
  ProcessedPose frame(const PoseTriple& folded) {
    now_ += frame_time;
    filtered = reference_->filter(folded, now_);
    reference_->end_frame();
    history.push_back(filtered);
    const bool recentre = signal_->is_set();
    ProcessedPose result = processor_->process(folded, now_);
    if (recentre) reference_->restart_median();
    return result;
  }

  // Frames of one pose until the automatic centre has been found, each with zero output
  // and the filtered pose as its relative angles; returns how many.
  int frames_until_centred(const PoseTriple& folded, int limit = 400) {
    for (int n = 1; n <= limit; ++n) {
      const ProcessedPose result = frame(folded);
      EXPECT_EQ(result.output, PoseTriple{}) << "frame " << n;
      EXPECT_EQ(result.relative, filtered) << "frame " << n;
      if (processor_->auto_center().centered()) return n;
    }
    return 0;
  }

  void write_calibration(const Calibration& c, int second) {
    ASSERT_TRUE(calibration::write_calibration_file(file_, c));
    std::filesystem::last_write_time(file_, base_ + std::chrono::seconds(second));
  }

  void run_frames(const PoseTriple& folded, int frames) {
    for (int i = 0; i < frames; ++i) frame(folded);
  }

  testing::TestFolder folder_;
  std::filesystem::path file_ = folder_ / "calibration.json";
  std::filesystem::file_time_type base_ = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  std::optional<platform::NamedEvent> signal_;
  std::unique_ptr<PoseProcessor> processor_;
  std::unique_ptr<PoseFilterChain> reference_;
  PoseInstant now_ = start;
  PoseTriple filtered;
  std::vector<PoseTriple> history;  // every frame's filtered pose
};

// Centre (0, 0, 0) with the symmetric gains 2, 3 and 1.
const Calibration calibration_at_zero{0, 0, 0, 2, 3, 1, 0, 0, 0, 0, 0, 0};
// A head 10 degrees right, up and tilted: out of the dead zone on every axis.
const PoseTriple turned{10.0f, 10.0f, 10.0f};

TEST_F(PoseProcessorTest, WithoutCalibrationOutputStartsAtThe139thStillFrame) {
  build();
  EXPECT_EQ(frames_until_centred({5.0f, -3.0f, 2.0f}), 138);
  // The centre is the mean of frames 121 to 138.
  PoseTriple sum = history[120];
  for (std::size_t i = 121; i < 138; ++i) {
    sum = {sum.yaw + history[i].yaw, sum.pitch + history[i].pitch, sum.roll + history[i].roll};
  }
  const PoseTriple centre{sum.yaw / 18.0f, sum.pitch / 18.0f, sum.roll / 18.0f};

  // From frame 139 on the head turns: the curve with the scales 2.5, 2 and 1, and the
  // relative angles centre minus value for yaw and pitch, value minus centre for roll.
  run_frames({9.0f, -7.0f, 6.0f}, 60);
  const ProcessedPose result = frame({9.0f, -7.0f, 6.0f});
  EXPECT_EQ(result.relative, (PoseTriple{centre.yaw - filtered.yaw, centre.pitch - filtered.pitch,
                                         filtered.roll - centre.roll}));
  ChannelShaper shaper{ChannelShaping{}};
  EXPECT_EQ(result.output, shaper.apply(ResponseCurve(3.0f).apply(filtered, centre, {2.5f, 2.0f, 1.0f})));
  EXPECT_NE(result.output.roll, 0.0f);
}

TEST_F(PoseProcessorTest, ARecenterWithoutCalibrationGivesZeroForAnother138Frames) {
  build();
  ASSERT_EQ(frames_until_centred({}), 138);
  run_frames(turned, 30);
  ASSERT_NE(frame(turned).output, PoseTriple{});

  ASSERT_TRUE(signal_->set());
  const ProcessedPose recentred = frame(turned);
  EXPECT_FALSE(signal_->is_set());  // this tracker took the signal
  EXPECT_EQ(recentred.output, PoseTriple{});
  EXPECT_EQ(recentred.relative, filtered);
  EXPECT_EQ(processor_->auto_center().warmup_frames(), 1u);  // the recenter frame is warm-up frame 1
  EXPECT_FALSE(processor_->auto_center().centered());
  // The median started again with the next frame, while the One-Euro filter went on.
  frame(turned);
  EXPECT_EQ(processor_->filters().median_mean().raw_ring().size(), 1u);
  EXPECT_EQ(frames_until_centred(turned), 136);
  run_frames({}, 30);
  EXPECT_NE(frame({}).output, PoseTriple{});
}

TEST_F(PoseProcessorTest, ACalibrationGivesOutputFromTheFirstFrameAndARecenterKeepsIt) {
  write_calibration(calibration_at_zero, 0);
  build();
  ProcessedPose result = frame(turned);
  EXPECT_EQ(result.relative, (PoseTriple{-filtered.yaw, -filtered.pitch, filtered.roll}));
  const ResponseCurve curve(3.0f);
  ChannelShaper shaper{ChannelShaping{}};
  EXPECT_EQ(result.output, shaper.apply(curve.apply(filtered, {}, {2.0f, 3.0f, 1.0f})));
  run_frames(turned, 20);

  ASSERT_TRUE(signal_->set());
  result = frame(turned);
  EXPECT_NE(result.output, PoseTriple{});  // no gap
  EXPECT_EQ(processor_->filters().median_mean().raw_ring().size(), 0u);  // emptied for the next frame
  EXPECT_EQ(processor_->auto_center().warmup_frames(), 0u);  // not consulted

  // With the file gone (seen at the 30th frame) the automatic centre starts from scratch.
  std::filesystem::remove(file_);
  run_frames(turned, 7);  // frames 23 to 29
  EXPECT_EQ(frame(turned).output, PoseTriple{});
  EXPECT_EQ(processor_->auto_center().warmup_frames(), 1u);
}

TEST_F(PoseProcessorTest, ACalibrationTakesOverAndHandsBackTheFoundAutomaticCentre) {
  build();
  ASSERT_EQ(frames_until_centred({}), 138);
  run_frames(turned, 10);  // frames 139 to 148, with output
  write_calibration(calibration_at_zero, 0);
  run_frames(turned, 30);  // frames 149 to 178; the check at frame 150 loads it
  ProcessedPose result = frame(turned);
  EXPECT_EQ(result.relative, (PoseTriple{-filtered.yaw, -filtered.pitch, filtered.roll}));
  EXPECT_TRUE(processor_->auto_center().centered());

  std::filesystem::remove(file_);
  run_frames(turned, 29);  // frames 180 to 208; the check at frame 180 drops it
  result = frame(turned);
  EXPECT_NE(result.output, PoseTriple{});  // the centre found earlier, at once
  EXPECT_NEAR(result.relative.yaw, -filtered.yaw, 1e-3f);
}

TEST_F(PoseProcessorTest, ZeroOutputFramesStillPrimeTheOneEuroFilter) {
  build();
  frame({30.0f, 0.0f, 0.0f});
  EXPECT_TRUE(processor_->filters().one_euro().primed());
  const ProcessedPose second = frame({0.0f, 0.0f, 0.0f});
  EXPECT_EQ(second.relative, filtered);
  // The mean 15, clamped to 29, then smoothed from 30 rather than passed through.
  EXPECT_GT(second.relative.yaw, 29.0f);
}

}  // namespace
}  // namespace veltrane::tracking::pipeline
