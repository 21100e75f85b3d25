/*
 * Checks the spring smoother against worked values. smooth_time_from_smoothing turns the setting
 * into a smooth time, and a SpringSmoother built from it exposes omega and decay. Each call to
 * step moves an Axis's current value and velocity one pass towards a target.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tracking/pipeline/freetrack_writer.h"
#include "tracking/pipeline/spring_smoother.h"

namespace veltrane::tracking::pipeline {
namespace {

TEST(SmoothTime, FollowsTheSmoothingSettingWithinItsRange) {
  struct Case {
    float smoothing;
    float smooth_time;
  };
  // The cases fit 0.08 + 0.42 × smoothing with the setting held to 0..0.99: 0.25 gives 0.08 +
  // 0.105 = 0.185, 1.5 is held at 0.99 (0.4958) and -0.3 at 0 (0.08), while NaN gets 0.05, off
  // that line.
  const Case cases[] = {
      {0.0f, 0.08f},   {0.25f, 0.185f},  {0.99f, 0.4958f}, {1.5f, 0.4958f},
      {-0.3f, 0.08f},  {std::numeric_limits<float>::quiet_NaN(), 0.05f},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(smooth_time_from_smoothing(c.smoothing), c.smooth_time, 1e-6f) << "smoothing " << c.smoothing;
  }
}

TEST(SpringSmoother, FirstPassesTowardsTenDegreesMatchTheWorkedSequences) {
  struct Case {
    float smoothing;
    double omega;
    double decay;
    std::vector<double> passes;
  };
  const Case cases[] = {
      {0.25f, 10.8108, 0.913945, {0.0372, 0.1420, 0.3026, 0.5085, 0.7508}},
      {0.0f, 25.0, 0.812155, {0.1865, 0.6557, 1.2950}},
      {0.99f, 4.03388, 0.966962, {0.0053, 0.0212, 0.0470}},
  };
  for (const auto& c : cases) {
    const SpringSmoother spring(smooth_time_from_smoothing(c.smoothing));
    // Omega is 2 / smooth time in every case: 2 / 0.185 = 10.8108, 2 / 0.08 = 25, 2 / 0.4958 =
    // 4.03388.
    EXPECT_NEAR(spring.omega(), c.omega, 1e-4) << "smoothing " << c.smoothing;
    EXPECT_NEAR(spring.decay(), c.decay, 1e-6) << "smoothing " << c.smoothing;
    SpringSmoother::Axis axis;
    for (std::size_t i = 0; i < c.passes.size(); ++i) {
      // One Axis is carried across passes, so each expected value is the running position after
      // that many steps from rest at zero.
      spring.step(axis, 10.0f);
      EXPECT_NEAR(axis.current, c.passes[i], 1e-4) << "smoothing " << c.smoothing << ", pass " << i + 1;
    }
  }
}

TEST(SpringSmoother, SettlesOnTheTargetWhereThirtyTwoBitStateWouldStallShortOfIt) {
  const SpringSmoother spring(smooth_time_from_smoothing(0.25f));
  for (const float target : {90.0f, -90.0f, -45.0f, 30.0f}) {
    SpringSmoother::Axis axis;
    for (int i = 0; i < 2000; ++i) spring.step(axis, target);
    // Exact equality after narrowing to float means the double state in Axis closes the whole gap
    // within 2000 passes, with velocity gone to near zero.
    EXPECT_EQ(static_cast<float>(axis.current), target);
    EXPECT_NEAR(axis.velocity, 0.0, 1e-9);
  }
}

TEST(SpringSmoother, SwingsPastANearTargetWhileMovingFastWithoutClamping) {
  // Moving fast towards 10 degrees, the target is moved to just ahead of the pose.
  const SpringSmoother spring(smooth_time_from_smoothing(0.0f));
  SpringSmoother::Axis axis;
  for (int i = 0; i < 6; ++i) spring.step(axis, 10.0f);
  const float near_target = static_cast<float>(axis.current) + 0.5f;
  double highest = axis.current;
  for (int i = 0; i < 120; ++i) {
    spring.step(axis, near_target);
    highest = std::max(highest, axis.current);
  }
  // The peak must pass the target by more than 0.1, so the speed carried in is kept and the
  // position is not clamped at the target; it still ends on the target.
  EXPECT_GT(highest, near_target + 0.1);
  EXPECT_NEAR(axis.current, near_target, 1e-6);
}

}  // namespace
}  // namespace veltrane::tracking::pipeline
