/*
 * Exercises the pose smoothing stages one at a time and then together: a median-then-mean filter
 * over the raw poses, a time step taken from pose timestamps, a per-axis spike clamp that predicts
 * from a learned velocity, a One-Euro smoother and the chain that runs them in that order. Float
 * results are compared exactly with EXPECT_EQ, so each expected value repeats the stage's own
 * arithmetic in the same order. The chain tests build their expectations by feeding standalone
 * stages the same poses.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "tracking/pipeline/pose_filters.h"

namespace veltrane::tracking::pipeline {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

const PoseInstant start = PoseInstant{} + std::chrono::seconds(100);
constexpr nanoseconds frame_time{33'333'333};  // one frame at 30 per second
// EXPECT_EQ against step() depends on this being the same float, about 0.0333, that the step
// produces for a 33 333 333 ns gap.
constexpr float frame_dt = 33333333.0f / 1e9f;  // as the time step computes it

PoseTriple same(float v) { return {v, v, v}; }

TEST(MedianMeanFilter, FirstPosePassesAndSecondIsTheMeanOfTwo) {
  MedianMeanFilter filter;
  EXPECT_EQ(filter.add({10.0f, -20.0f, 3.5f}), (PoseTriple{10.0f, -20.0f, 3.5f}));
  // Per axis the mean of the two poses: (10 + 20) / 2 = 15, (−20 − 10) / 2 = −15, (3.5 + 4.5) / 2
  // = 4.
  EXPECT_EQ(filter.add({20.0f, -10.0f, 4.5f}), (PoseTriple{15.0f, -15.0f, 4.0f}));
}

TEST(MedianMeanFilter, RemovesASingleOutlierOnceThreePosesAreHeld) {
  struct Case {
    std::vector<float> inputs;
    std::vector<float> results;
  };
  // Second case traced: frame 2 passes 40, giving the mean 20; frame 3 has median(0, 40, 0) = 0
  // and the mean of 0, 40 and 0 is 40/3; frame 4 keeps 40/3, since its medians are still 40, 0 and
  // 0; frame 5 averages three zeros.
  const Case cases[] = {
      {{0, 0, 40, 0, 0}, {0, 0, 0, 0, 0}},
      // Until the raw ring is full the median step passes the newest pose.
      {{0, 40, 0, 0, 0}, {0, 20, 40.0f / 3.0f, 40.0f / 3.0f, 0}},
  };
  for (const auto& c : cases) {
    MedianMeanFilter filter;
    for (std::size_t i = 0; i < c.inputs.size(); ++i) {
      // Pitch is held at 1 and roll mirrors yaw, so each axis must be filtered on its own.
      const PoseTriple result = filter.add({c.inputs[i], 1.0f, -c.inputs[i]});
      EXPECT_EQ(result, (PoseTriple{c.results[i], 1.0f, -c.results[i]})) << "frame " << i + 1;
    }
  }
}

TEST(MedianMeanFilter, SumsTheMediansFromTheOldestToTheNewest) {
  // Medians 1, 2^24, 1: (1 + 2^24) + 1 rounds to 2^24 twice; 1 + 1 + 2^24 would not.
  MedianMeanFilter filter;
  filter.add(same(1.0f));
  filter.add(same(16777216.0f));
  // The third median is median(1, 2^24, 0) = 1, so the medians are 1, 2^24 and 1.
  EXPECT_EQ(filter.add(same(0.0f)).yaw, 16777216.0f / 3.0f);
}

TEST(MedianMeanFilter, MedianOfThree) {
  struct Case {
    float a, b, c, median;
  };
  const Case cases[] = {{1, 2, 3, 2}, {3, 2, 1, 2}, {2, 3, 1, 2}, {1, 3, 2, 2}, {5, 5, 1, 5},
                        {1, 5, 5, 5}, {7, 7, 7, 7}, {-1, 4, 4, 4}, {4, -1, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(median_of_three(c.a, c.b, c.c), c.median) << c.a << " " << c.b << " " << c.c;
}

TEST(MedianMeanFilter, ClearRestartsFromASinglePose) {
  MedianMeanFilter filter;
  // Four poses fill both rings before clear() is checked.
  for (float v : {5.0f, 6.0f, 7.0f, 8.0f}) filter.add(same(v));
  filter.clear();
  EXPECT_EQ(filter.raw_ring().size(), 0u);
  EXPECT_EQ(filter.median_ring().size(), 0u);
  EXPECT_EQ(filter.add(same(-3.0f)), same(-3.0f));
}

TEST(PoseTimeStep, IsBoundedToAMillisecondAndATenthOfASecond) {
  struct Case {
    nanoseconds gap;
    float dt;
  };
  // Zero, negative and sub-millisecond gaps all floor at 0.001, long gaps cap at 0.1, and 1500 ms
  // / 20 = 75 ms lies inside the range and passes as 0.075.
  const Case cases[] = {
      {frame_time, frame_dt},
      {nanoseconds(500'000), 0.001f},
      {nanoseconds(0), 0.001f},
      {nanoseconds(-5'000'000), 0.001f},  // a clock that reads earlier
      {milliseconds(100), 0.1f},
      {std::chrono::seconds(2), 0.1f},
      {milliseconds(1500) / 20, 0.075f},
  };
  for (const auto& c : cases) {
    PoseTimeStep step(start);
    // A fresh step per case, because each step measures from the previous instant it saw.
    EXPECT_EQ(step.step(start + c.gap), c.dt) << c.gap.count();
  }
  // Whole seconds and nanoseconds make the float together.
  EXPECT_EQ(elapsed_seconds(start, start + nanoseconds(3'250'000'000)), 3.25f);
}

TEST(PoseTimeStep, MeasuresFromThePreviousPoseFrame) {
  PoseTimeStep step(start);
  EXPECT_EQ(step.step(start + milliseconds(50)), 0.05f);
  // Only 0.2 ms after the previous frame, so it floors at 0.001.
  EXPECT_EQ(step.step(start + milliseconds(50) + nanoseconds(200'000)), 0.001f);
  // Measured from the instant at 50.2 ms, a gap of 1.95 s that caps at 0.1.
  EXPECT_EQ(step.step(start + std::chrono::seconds(2)), 0.1f);
}

TEST(SpikeClamp, CutsAJumpAtRestToOneDegreeAndLearnsTheVelocity) {
  SpikeClamp clamp;
  EXPECT_EQ(clamp.apply(10.0f, frame_dt), 10.0f);
  EXPECT_EQ(clamp.velocity, 0.0f);
  // With no velocity the prediction is 10 and the limit 1, so 15 becomes 11; the velocity then
  // moves 0.35 of the way to (11 − 10) / dt = 30, giving 10.5.
  EXPECT_EQ(clamp.apply(15.0f, frame_dt), 11.0f);
  EXPECT_NEAR(clamp.velocity, 10.5f, 1e-4f);
  // The limit is now 10.5 × 3 × dt + 1 = 2.05 around the prediction 11 + 10.5 × dt.
  const float predicted = clamp.velocity * frame_dt + 11.0f;
  const float limit = std::fabs(clamp.velocity) * 3.0f * frame_dt + 1.0f;
  EXPECT_NEAR(limit, 2.05f, 1e-5f);
  // The clamped value, not the raw 0, becomes the next previous value.
  EXPECT_EQ(clamp.apply(0.0f, frame_dt), predicted - limit);
  EXPECT_EQ(clamp.previous, predicted - limit);
}

TEST(SpikeClamp, ValuesWithinTheLimitPassUnchanged) {
  SpikeClamp clamp{10.0f, 0.0f};
  EXPECT_EQ(clamp.apply(10.75f, frame_dt), 10.75f);
  SpikeClamp edge{10.0f, 0.0f};
  // The bound is inclusive: 9 is exactly 1 below the prediction.
  EXPECT_EQ(edge.apply(9.0f, frame_dt), 9.0f);  // exactly at the limit
}

TEST(SpikeClamp, PredictsWithAtMost400DegreesPerSecondButKeepsTheStoredVelocity) {
  const float dt = 0.01f;
  // Prediction 0.01 × 400 = 4 and limit 13, so 90 becomes 17; the velocity update still starts
  // from 1000: 1000 + (1700 − 1000) × 0.35.
  SpikeClamp clamp{0.0f, 1000.0f};
  const float limit = 400.0f * 3.0f * dt + 1.0f;
  const float clamped = 400.0f * dt + 0.0f + limit;
  EXPECT_EQ(clamp.apply(90.0f, dt), clamped);
  EXPECT_EQ(clamp.velocity, 1000.0f + ((clamped - 0.0f) / dt - 1000.0f) * 0.35f);
  SpikeClamp backwards{0.0f, -1000.0f};
  EXPECT_EQ(backwards.apply(-90.0f, dt), -400.0f * dt - limit);
}

TEST(OneEuroFilter, AtRestTheYawCutOffGivesASmoothingFactorOfAbout0044) {
  // Input held still (no derivative) while the output is still away from it.
  OneEuroAxis yaw{OneEuroFilter::yaw_min_cutoff, 10.0f, 0.0f, 0.0f};
  // 1 / (2π × 0.22) ≈ 0.723 s, which divided by dt gives about 21.7, so a ≈ 1 / 22.7 ≈ 0.044.
  const float a = 1.0f / (1.0f + (1.0f / (6.2831855f * 0.22f)) / frame_dt);
  EXPECT_NEAR(a, 0.044f, 0.0005f);
  // The result 10 × a is a blend of the input 10 with an earlier output of 0; with no input change
  // no derivative widens the cut-off.
  EXPECT_EQ(yaw.apply(10.0f, frame_dt, true), 10.0f * a);
  EXPECT_EQ(yaw.previous_derivative, 0.0f);
  const OneEuroFilter filter;
  EXPECT_EQ(filter.axes()[1].min_cutoff, 0.12f);
  EXPECT_EQ(filter.axes()[2].min_cutoff, 0.18f);
}

TEST(OneEuroFilter, AStepRaisesTheCutOffAndTheDerivativeComesFromTheInput) {
  OneEuroFilter filter;
  // Unprimed, the input passes unchanged.
  EXPECT_EQ(filter.apply(same(0.0f), frame_dt), same(0.0f));  // not primed: passes
  filter.mark_primed();
  const float at_rest = 1.0f / (1.0f + (1.0f / (6.2831855f * 0.22f)) / frame_dt);
  const float first = filter.apply(same(10.0f), frame_dt).yaw;
  EXPECT_GT(first, 10.0f * at_rest);  // the step's speed widened the cut-off
  const float derivative = filter.axes()[0].previous_derivative;
  EXPECT_GT(derivative, 0.0f);

  // The input stays at 10 while the output still moves towards it: the raw derivative
  // is 0, so the smoothed one only decays.
  const float second = filter.apply(same(10.0f), frame_dt).yaw;
  // 0.15915494 is 1 / (2π), the time constant of a 1 Hz derivative cut-off.
  const float a_d = 1.0f / (1.0f + 0.15915494f / frame_dt);
  // With a raw derivative of 0 the smoothed one becomes d + a_d × (0 − d).
  EXPECT_EQ(filter.axes()[0].previous_derivative, derivative * (1.0f - a_d));
  EXPECT_GT(second, first);
  EXPECT_LT(second, 10.0f);
}

TEST(PoseFilterChain, FirstFramePassesExactlyAndTheChainRunsInOrder) {
  PoseFilterChain chain(true, start);
  const PoseTriple first{12.5f, -33.25f, 4.0f};
  EXPECT_EQ(chain.filter(first, start + frame_time), first);
  chain.end_frame();
  ASSERT_TRUE(chain.spike_clamp()[0].previous);
  EXPECT_EQ(*chain.spike_clamp()[0].previous, 12.5f);

  // By hand: the mean of the two poses, clamped, then smoothed.
  MedianMeanFilter median;
  median.add(first);
  const PoseTriple second{13.0f, -33.0f, 14.0f};
  const PoseTriple mean = median.add(second);
  // Seeded as the chain's clamps are after the first frame: each at the first pose, with no
  // velocity.
  std::array<SpikeClamp, 3> clamp{{{12.5f, 0.0f}, {-33.25f, 0.0f}, {4.0f, 0.0f}}};
  PoseTriple clamped{clamp[0].apply(mean.yaw, frame_dt), clamp[1].apply(mean.pitch, frame_dt),
                     clamp[2].apply(mean.roll, frame_dt)};
  // The mean roll is (4 + 14) / 2 = 9; the prediction is 4 and the limit 1.
  EXPECT_EQ(clamped.roll, 5.0f);  // 9 asked, 1 degree allowed
  OneEuroFilter one_euro;
  // The first pose passes unprimed and seeds the state, matching the chain's first frame.
  one_euro.apply(first, frame_dt);
  one_euro.mark_primed();
  const PoseTriple expected = one_euro.apply(clamped, frame_dt);

  EXPECT_EQ(chain.filter(second, start + 2 * frame_time), expected);
  EXPECT_EQ(chain.last_pose_dt(), frame_dt);
}

TEST(PoseFilterChain, WithTheClampOffTheOneEuroFilterGetsTheMeanDirectly) {
  PoseFilterChain chain(false, start);
  chain.filter(same(0.0f), start + frame_time);
  chain.end_frame();
  OneEuroFilter one_euro;
  one_euro.apply(same(0.0f), frame_dt);
  one_euro.mark_primed();
  // The mean (0 + 40) / 2 = 20 reaches the smoother with no clamp in between.
  EXPECT_EQ(chain.filter(same(40.0f), start + 2 * frame_time), one_euro.apply(same(20.0f), frame_dt));
  EXPECT_FALSE(chain.spike_clamp()[0].previous);
}

TEST(PoseFilterChain, AfterARestartTheMedianStartsAgainAndTheOneEuroFilterGoesOn) {
  PoseFilterChain chain(false, start);
  PoseInstant now = start;
  // Ten still frames at zero fill the median rings and prime the smoother.
  for (int i = 0; i < 10; ++i) {
    chain.filter(same(0.0f), now += frame_time);
    chain.end_frame();
  }
  chain.restart_median();
  const PoseTriple after = chain.filter(same(30.0f), now += frame_time);
  // The median rings were emptied, so the first median is the new pose alone.
  EXPECT_EQ(chain.median_mean().median_ring()[0], same(30.0f));  // that frame's pose alone
  EXPECT_GT(after.yaw, 0.0f);
  EXPECT_LT(after.yaw, 30.0f);  // moving smoothly towards it
}

}  // namespace
}  // namespace veltrane::tracking::pipeline
