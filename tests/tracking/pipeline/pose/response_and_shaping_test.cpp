#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tracking/pipeline/channel_shaping.h"
#include "tracking/pipeline/response_curve.h"

namespace veltrane::tracking::pipeline {
namespace {

// Values through sin, cos, atan2 and pow may differ in the last bits between the two
// builds' maths libraries.
constexpr float tolerance = 1e-5f;
constexpr float two_pi = 6.2831855f;

TEST(ResponseCurve, DeadZoneKneeAndSigns) {
  const ResponseCurve curve(3.0f);
  struct Case {
    float d;
    float yaw;  // roll gives the same with the opposite sign
  };
  const Case cases[] = {
      {0.0f, 0.0f},    {3.0f, 0.0f},  // the edge of the dead zone is inside it
      {-3.0f, 0.0f},   {3.5f, -1.75f},  // 2 × (−3.5) × (3.5/7)²
      {14.0f, -28.0f}, {-14.0f, 28.0f}, {7.0f, -14.0f},  // linear from the knee on
  };
  for (const auto& c : cases) {
    EXPECT_EQ(curve.axis(10.0f + c.d, 10.0f, 2.0f, true), c.yaw) << c.d;
    EXPECT_EQ(curve.axis(10.0f + c.d, 10.0f, 2.0f, false), -c.yaw) << c.d;
  }
  const PoseTriple response = curve.apply({24.0f, -4.0f, 24.0f}, {10.0f, 10.0f, 10.0f}, {2.0f, 2.0f, 2.0f});
  EXPECT_EQ(response, (PoseTriple{-28.0f, 28.0f, 28.0f}));
}

TEST(ResponseCurve, JumpsAtTheDeadZoneBecauseTheKneeIsMeasuredFromTheCentre) {
  const ResponseCurve curve(3.0f);
  const float just_out = std::nextafter(3.0f, 4.0f);
  EXPECT_NEAR(curve.axis(just_out, 0.0f, 1.0f, false), 3.0f * (3.0f / 7.0f) * (3.0f / 7.0f), 1e-5f);
}

TEST(ResponseCurve, WithoutADeadZoneEveryDeflectionCounts) {
  const ResponseCurve curve(0.0f);
  EXPECT_EQ(curve.axis(5.0f, 5.0f, 2.0f, true), 0.0f);
  EXPECT_NE(curve.axis(5.001f, 5.0f, 2.0f, true), 0.0f);
  EXPECT_LT(curve.axis(5.001f, 5.0f, 2.0f, true), 0.0f);
}

ShapingParameters parameters(std::uint32_t arms, bool emphasize) {
  ChannelShaping shaping;
  shaping.arms = arms;
  shaping.emphasize_hv = emphasize;
  return ShapingParameters::from(shaping);
}

TEST(ChannelShaping, SetUpClampsTheSettings) {
  struct Case {
    std::uint32_t arms;
    float step;
  };
  const float quarter = two_pi / 4.0f;
  const Case arms[] = {{0, quarter}, {4, quarter}, {5, two_pi / 5.0f}, {48, two_pi / 48.0f}};
  for (const auto& c : arms) EXPECT_EQ(parameters(c.arms, true).step, c.step) << c.arms;
  EXPECT_EQ(parameters(3, true).arms, 4u);
  EXPECT_NEAR(parameters(5, true).step, 72.0f * 3.1415927f / 180.0f, 1e-6f);

  struct Zone {
    float setting, dead_zone;
  };
  const Zone zones[] = {{0.5f, 0.5f}, {1.0f, 0.95f}, {-0.2f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
  for (const auto& z : zones) {
    ChannelShaping shaping;
    shaping.center_dead_zone = z.setting;
    EXPECT_EQ(ShapingParameters::from(shaping).dead_zone, z.dead_zone) << z.setting;
    EXPECT_EQ(ShapingParameters::from(shaping).live_range, 1.0f - z.dead_zone);
  }
  struct Scale {
    float setting, full_scale;
  };
  const Scale scales[] = {{90.0f, 90.0f}, {0.5f, 1.0f}, {-5.0f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
  for (const auto& s : scales) {
    ChannelShaping shaping;
    shaping.full_scale = s.setting;
    EXPECT_EQ(ShapingParameters::from(shaping).full_scale, s.full_scale) << s.setting;
  }
}

TEST(ChannelShaping, SnapsToAnAxisOrToTheNearestArm) {
  struct Case {
    float alpha;
    std::uint32_t arms;
    bool emphasize;
    float theta;
  };
  const float s48 = two_pi / 48.0f;
  const Case cases[] = {
      {0.2f, 48, true, 0.0f},
      {0.35f, 48, true, 3.0f * s48},  // 0.3927: farther than 0.3 from the axis
      {-0.1f, 48, true, 0.0f},        // circularly 0.1 from 0
      {-0.1f, 48, false, 6.1523f},    // −0.1309 wrapped
      {1.5707964f + 0.29f, 48, true, 1.5707964f},
      {1.5707964f - 0.31f, 48, true, 10.0f * s48},
      {-1.5707964f, 48, true, 4.712389f},
      {3.1415927f, 48, true, 3.1415927f},
      {0.35f, 48, false, 3.0f * s48},
      {0.2f, 48, false, 2.0f * s48},
      // A half step rounds away from zero: −0.5 steps becomes −1 step.
      {-(two_pi / 4.0f) / 2.0f, 4, false, two_pi - two_pi / 4.0f},
      {(two_pi / 4.0f) / 2.0f, 4, false, two_pi / 4.0f},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(snap_direction(c.alpha, parameters(c.arms, c.emphasize)), c.theta, 1e-4f)
        << c.alpha << " arms " << c.arms << " emphasize " << c.emphasize;
  }
}

TEST(ChannelShaper, ShapingOffPassesTheResponseExactly) {
  ChannelShaping shaping;
  shaping.shaping_enabled = false;
  ChannelShaper shaper(shaping);
  const PoseTriple response{130.0f, -95.5f, 7.0f};
  EXPECT_EQ(shaper.apply(response), response);
  EXPECT_FALSE(shaper.locked());
}

TEST(ChannelShaper, TheCentralZoneIsASquareOfTheDeadZone) {
  ChannelShaper shaper{ChannelShaping{}};
  EXPECT_EQ(shaper.apply({44.0f, 10.0f, 3.0f}), (PoseTriple{0.0f, 0.0f, 3.0f}));  // m = 0.489
  EXPECT_FALSE(shaper.locked());
  EXPECT_EQ(shaper.apply({45.0f, -45.0f, 0.0f}), (PoseTriple{}));  // m = 0.5 exactly
  shaper.apply({46.0f, 10.0f, 0.0f});
  EXPECT_TRUE(shaper.locked());
  EXPECT_FALSE(shaper.at_edge());
  EXPECT_EQ(shaper.lock_angle(), 0.0f);  // α = 0.214 snaps to the yaw axis
}

TEST(ChannelShaper, WhileLockedTheOffsetIsFrozenAndOnlyTheAlongPartFollows) {
  ChannelShaper shaper{ChannelShaping{}};
  const float F = 90.0f;
  shaper.apply({0.7f * F, 0.2f * F, 0.0f});  // α = 0.278: locks at θ = 0 with offset 0.2
  ASSERT_TRUE(shaper.locked());
  EXPECT_NEAR(shaper.lock_offset(), 0.2f, 1e-6f);
  for (const float x : {0.7f, 0.8f, 0.9f, 0.6f}) {
    // The head goes up and sideways; the output's pitch stays at the offset.
    const PoseTriple out = shaper.apply({x * F, 0.85f * F, 1.0f});
    EXPECT_NEAR(out.pitch, 0.2f * F, 1e-3f) << x;
    EXPECT_NEAR(out.yaw, std::pow((x - 0.5f) / 0.5f, 1.3f) * F, 1e-3f) << x;
    EXPECT_EQ(out.roll, 1.0f);
  }
  // Opposite to θ: along is 0 and only the offset is left.
  const PoseTriple opposite = shaper.apply({-0.6f * F, 0.0f, 0.0f});
  EXPECT_NEAR(opposite.yaw, 0.0f, 1e-4f);
  EXPECT_NEAR(opposite.pitch, 0.2f * F, 1e-3f);
  // Back in the centre: unlocked, zero.
  EXPECT_EQ(shaper.apply({0.3f * F, 0.1f * F, 0.0f}), (PoseTriple{}));
  EXPECT_FALSE(shaper.locked());
}

TEST(ChannelShaper, ReLocksAtTheEdgeOnceUntilTheResponseFallsBelowIt) {
  ChannelShaper shaper{ChannelShaping{}};
  const float F = 90.0f;
  const float s = two_pi / 48.0f;
  // From the centre straight to the edge: a plain lock first (α = 0.476, arm 4).
  shaper.apply({0.97f * F, 0.5f * F, 0.0f});
  ASSERT_TRUE(shaper.locked());
  EXPECT_FALSE(shaper.at_edge());
  EXPECT_NEAR(shaper.lock_angle(), 4.0f * s, 1e-6f);

  // Still at the edge on the next frame, in another direction (α = 1.012, arm 8):
  // re-locked there, with the offset taken again.
  shaper.apply({0.6f * F, 0.96f * F, 0.0f});
  EXPECT_TRUE(shaper.at_edge());
  EXPECT_NEAR(shaper.lock_angle(), 8.0f * s, 1e-6f);
  const float edge_angle = shaper.lock_angle();
  const float edge_offset = shaper.lock_offset();
  EXPECT_NEAR(edge_offset, -0.6f * std::sin(edge_angle) + 0.96f * std::cos(edge_angle), 1e-6f);

  // At the edge again, elsewhere: kept.
  shaper.apply({0.95f * F, 0.0f, 0.0f});
  EXPECT_TRUE(shaper.at_edge());
  EXPECT_EQ(shaper.lock_angle(), edge_angle);
  EXPECT_EQ(shaper.lock_offset(), edge_offset);
  // Below the edge: at_edge clears, the lock stays.
  shaper.apply({0.7f * F, 0.0f, 0.0f});
  EXPECT_TRUE(shaper.locked());
  EXPECT_FALSE(shaper.at_edge());
  EXPECT_EQ(shaper.lock_angle(), edge_angle);
  // At the edge once more: a new re-lock, here onto the downward axis.
  shaper.apply({0.0f, -0.97f * F, 0.0f});
  EXPECT_TRUE(shaper.at_edge());
  EXPECT_EQ(shaper.lock_angle(), 4.712389f);
}

TEST(ChannelShaper, TheOutputNeverExceedsTheFullScale) {
  const float F = 90.0f;
  ChannelShaper shaper{ChannelShaping{}};
  shaper.apply({0.6f * F, 0.5f * F, 0.0f});
  ASSERT_TRUE(shaper.locked());
  // Inputs beyond the full scale are held to it.
  for (int i = 0; i < 3; ++i) {
    const PoseTriple out = shaper.apply({300.0f, 300.0f, 0.0f});
    EXPECT_LE(std::hypot(out.yaw, out.pitch), F * (1.0f + tolerance));
  }
  // Four arms without the axis emphasis: locked at θ = 0 with the offset 0.5; along
  // is 1, and (1, 0.5) is cut back to length 1.
  ChannelShaping four;
  four.arms = 4;
  four.emphasize_hv = false;
  ChannelShaper offset(four);
  offset.apply({F, 0.5f * F, 0.0f});
  ASSERT_EQ(offset.lock_angle(), 0.0f);
  ASSERT_EQ(offset.lock_offset(), 0.5f);
  const PoseTriple out = offset.apply({F, 0.5f * F, 0.0f});
  EXPECT_NEAR(out.yaw, F / std::sqrt(1.25f), 1e-3f);
  EXPECT_NEAR(out.pitch, 0.5f * F / std::sqrt(1.25f), 1e-3f);
}

}  // namespace
}  // namespace veltrane::tracking::pipeline
