/*
 * Tests compute_calibration and its text helpers on six-dot runs built with the fixtures' looks
 * helper. fixed_text rounding and the error texts are checked first. Then come whole runs: centre
 * samples that agree or disagree, the order in which checks reject a run, inclusive limits, gain
 * limits, and first-sample-per-dot selection. Warnings are read through capture_warnings, which
 * installs a fresh log destination on each call, so every case starts from an empty list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "calibration/calibration_run.h"
#include "log/log.h"
#include "run_fixtures.h"

namespace veltrane::calibration {
namespace {

using test_runs::capture_warnings;
using test_runs::looks;
using test_runs::Look;

// The cases show the float's exact binary value being rounded, ties to even. 0.25f and 0.125f are
// exact ties and go to the even digit (0.2, 0.12), as 2.5f goes to 2 and 3.5f to 4. A negative
// value rounding to zero keeps its sign as "-0.0". NaN of either sign prints as "NaN", while
// infinities keep theirs.
TEST(FixedText, RoundsTheExactValueTiesToEvenAndSpellsNonNumbers) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {0.25f, 1, "0.2"},    {0.35f, 1, "0.3"},  // 0.35f lies just below 0.35
      {-0.04f, 1, "-0.0"},  {-0.0f, 1, "-0.0"},  {12.0f, 1, "12.0"},
      {0.125f, 2, "0.12"},  {0.375f, 2, "0.38"}, {3.8186157f, 2, "3.82"},
      {2.5f, 0, "2"},       {3.5f, 0, "4"},      {2.49f, 0, "2"},      {0.4f, 0, "0"},
      {nan, 1, "NaN"},      {-nan, 2, "NaN"},    {inf, 1, "inf"},      {-inf, 0, "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(fixed_text(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
}

TEST(CalibrationError, TextsNameTheRoundedSpan) {
  EXPECT_EQ(calibration_error_text(MissingDots{}), "Some dots were not captured");
  EXPECT_EQ(calibration_error_text(YawRangeTooSmall{2.49f}),
            "Left-right head turn was too small (2 deg) - turn your head more");
  EXPECT_EQ(calibration_error_text(PitchRangeTooSmall{0.4f}),
            "Up-down head movement was too small (0 deg) - look further up and down");
  EXPECT_EQ(calibration_error_text(YawReversed{}),
            "Left and right look reversed - face the screen and look at each dot");
  EXPECT_EQ(calibration_error_text(PitchReversed{}), "Up and down look reversed - look directly at each dot");
}

// The same expected text is what finish_run_test reads back from calibration.json.
TEST(ComputeCalibration, TheExampleRunGivesItsCalibration) {
  const auto result = compute_calibration(test_runs::example_samples());
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(calibration_text(*result), test_runs::example_calibration_text);
}

// Looks with wide sides, so only the centre decides: sides at yaw -30/+30, pitch +20/-20.
std::vector<CalibrationSample> with_centres(Look c0, Look c3) {
  return looks(c0, {-30, 20}, {-30, -20}, c3, {30, 20}, {30, -20});
}

// The sides are wide and symmetric, so only the two centre dots matter. Agreeing centres are
// averaged: yaw 0 and 12 give 6, and pitch 0 and -12 give -6, so a gap of exactly 12 still counts
// as agreement. A yaw gap of 12.1 keeps the first centre alone. In the last case only the pitches
// differ (5 vs -15, a gap of 20), which also triggers the warning.
TEST(ComputeCalibration, CentresFurtherThanTwelveDegreesApartKeepTheFirstWithAWarning) {
  struct Case {
    Look c0, c3;
    float center_yaw, center_pitch;
    const char* warning;  // empty: none
  };
  const Case cases[] = {
      {{0, 0}, {12, 0}, 6, 0, ""},
      {{0, 0}, {0, -12}, 0, -6, ""},
      {{0, 0}, {12.1f, 0}, 0, 0, "center samples disagree (yaw 0.0 vs 12.1); using the first center only"},
      // The pitches alone disagree; the message still shows the two yaws.
      {{1, 5}, {1.5f, -15}, 1, 5, "center samples disagree (yaw 1.0 vs 1.5); using the first center only"},
  };
  for (const auto& c : cases) {
    auto warnings = capture_warnings();
    const auto result = compute_calibration(with_centres(c.c0, c.c3));
    ASSERT_TRUE(result.has_value()) << c.c3.yaw;
    EXPECT_EQ(result->center_yaw, c.center_yaw);
    EXPECT_EQ(result->center_pitch, c.center_pitch);
    // An empty warning text means no warning is expected. front() is streamed only when the check
    // fails, that is, when the list is not empty.
    if (*c.warning == '\0') {
      EXPECT_TRUE(warnings->empty()) << warnings->front();
    } else {
      ASSERT_EQ(warnings->size(), 1u);
      // The log puts the target namespace and ": " before each captured message.
      EXPECT_EQ(warnings->front(), std::string("veltrane::calibration: ") + c.warning);
    }
  }
}

// Each run is built to trip one check, and the whole error is compared, including the span it
// carries. Sides at ±1.245 give a yaw span just under 2.5. A left side at 4.1, right of the
// centre, is reversed. All-zero looks report yaw before pitch. A reversed yaw (left at 5) is
// reported before the zero pitch span.
TEST(ComputeCalibration, TheFirstFailingCheckDecides) {
  struct Case {
    const char* what;
    std::vector<CalibrationSample> samples;
    CalibrationError error;
  };
  const Case cases[] = {
      {"span 2.49", looks({0, 0}, {-1.245f, 20}, {-1.245f, -20}, {0, 0}, {1.245f, 20}, {1.245f, -20}),
       YawRangeTooSmall{1.245f - -1.245f}},
      {"span 0.4", looks({0, 0}, {-0.2f, 20}, {-0.2f, -20}, {0, 0}, {0.2f, 20}, {0.2f, -20}),
       YawRangeTooSmall{0.4f}},
      {"both sides right of the centre", looks({0, 0}, {4.1f, 20}, {4.1f, -20}, {0, 0}, {30, 20}, {30, -20}),
       YawReversed{}},
      {"pitch span 1", looks({0, 0}, {-30, 0.5f}, {-30, -0.5f}, {0, 0}, {30, 0.5f}, {30, -0.5f}),
       PitchRangeTooSmall{1}},
      {"both sides below the centre", looks({0, 0}, {-30, -5}, {-30, -20}, {0, 0}, {30, -5}, {30, -20}),
       PitchReversed{}},
      {"yaw before pitch", looks({0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}), YawRangeTooSmall{0}},
      {"reversed yaw before a small pitch", looks({0, 0}, {5, 0}, {5, 0}, {0, 0}, {30, 0}, {30, 0}), YawReversed{}},
      {"no TopRight", [] {
         auto s = looks({0, 0}, {-30, 20}, {-30, -20}, {0, 0}, {30, 20}, {30, -20});
         // Index 4 is TopRight in looks' dot order, so one dot is missing.
         s.erase(s.begin() + 4);
         return s;
       }(),
       MissingDots{}},
  };
  for (const auto& c : cases) {
    const auto result = compute_calibration(c.samples);
    ASSERT_FALSE(result.has_value()) << c.what;
    EXPECT_EQ(result.error(), c.error) << c.what << ": " << calibration_error_text(result.error());
  }
  // The carried span of 2.49 shows as "2 deg" in the message.
  EXPECT_EQ(calibration_error_text(compute_calibration(cases[0].samples).error()),
            "Left-right head turn was too small (2 deg) - turn your head more");
}

// The limits are inclusive. A yaw or pitch span of exactly 2.5 passes, and so does a left side
// exactly 4 degrees right of the centre, while 4.1 fails above.
TEST(ComputeCalibration, BoundaryLooksAreAccepted) {
  struct Case {
    const char* what;
    std::vector<CalibrationSample> samples;
  };
  const Case cases[] = {
      {"span exactly 2.5", looks({0, 0}, {-1.25f, 20}, {-1.25f, -20}, {0, 0}, {1.25f, 20}, {1.25f, -20})},
      {"left side exactly 4 right of the centre", looks({0, 0}, {4, 20}, {4, -20}, {0, 0}, {30, 20}, {30, -20})},
      {"pitch span exactly 2.5", looks({0, 0}, {-30, 1.25f}, {-30, -1.25f}, {0, 0}, {30, 1.25f}, {30, -1.25f})},
  };
  for (const auto& c : cases) {
    const auto result = compute_calibration(c.samples);
    EXPECT_TRUE(result.has_value()) << c.what << ": " << calibration_error_text(result.error());
  }
}

// The expected gains fit 160 divided by the yaw span, held between 1 and 6. A span of 32 gives 5,
// 2.5 would give 64 and is held to 6, and 200 would give 0.8 and is held to 1. The example run
// fits the same rule: 160 / 42.05 = 3.805.
TEST(ComputeCalibration, GainsAreLimitedAndNearSidesGetNone) {
  struct Case {
    float yaw_span;   // sides at -span/2 and +span/2 around a centre of 0
    float gain_yaw;
  };
  const Case spans[] = {{2.5f, 6}, {32, 5}, {160, 1}, {200, 1}};
  for (const auto& c : spans) {
    // h is half the span, so the sides sit at -h and +h around a centre of 0.
    const float h = c.yaw_span * 0.5f;
    const auto result = compute_calibration(looks({0, 0}, {-h, 15}, {-h, -15}, {0, 0}, {h, 15}, {h, -15}));
    ASSERT_TRUE(result.has_value()) << c.yaw_span;
    EXPECT_EQ(result->gain_yaw, c.gain_yaw) << c.yaw_span;
    EXPECT_EQ(result->gain_pitch, 3.0f);  // 45 / 15
    EXPECT_EQ(result->gain_roll, 1.0f);
  }

  struct Side {
    float d_left;  // the right side stays at +40
    float gain_yaw_left;
  };
  // The per-side gains fit 80 over the side's distance from the centre, held between 1 and 8. A
  // side within 1 degree of the centre gets 0, whichever side of it it lies. So -1.01 gives 79,
  // held to 8; -40 gives 2; and -100 gives 0.8, held to 1.
  const Side sides[] = {{-1.0f, 0}, {1.0f, 0}, {-1.01f, 8}, {-5, 8}, {-40, 2}, {-100, 1}};
  for (const auto& c : sides) {
    const auto result = compute_calibration(looks({0, 0}, {c.d_left, 15}, {c.d_left, -15}, {0, 0}, {40, 10}, {40, -30}));
    ASSERT_TRUE(result.has_value()) << c.d_left;
    EXPECT_EQ(result->gain_yaw_left, c.gain_yaw_left) << c.d_left;
    EXPECT_EQ(result->yaw_left_rel, c.d_left);
    // The right side is at 40, so 80 / 40 = 2.
    EXPECT_EQ(result->gain_yaw_right, 2.0f);
    // The top is the mean of the TopLeft and TopRight pitches, (15 + 10) / 2 = 12.5. The bottom is
    // (-15 - 30) / 2 = -22.5. Each pitch gain is 45 over its side's distance.
    EXPECT_EQ(result->gain_pitch_up, 45.0f / 12.5f);
    EXPECT_EQ(result->gain_pitch_down, 45.0f / 22.5f);
    EXPECT_EQ(result->pitch_top_rel, 12.5f);
  }
}

// A second Center is appended and a second TopLeft at yaw -50 is inserted after the first TopLeft.
// Both are ignored, so the centre stays 0 and the left side stays at the mean of the first TopLeft
// and the BottomLeft, -30.
TEST(ComputeCalibration, OnlyTheFirstSampleOfADotCounts) {
  auto samples = looks({0, 0}, {-30, 20}, {-30, -20}, {0, 0}, {30, 20}, {30, -20});
  samples.push_back({40, 40, 40, Dot::Center});
  samples.insert(samples.begin() + 2, {-50, 0, 0, Dot::TopLeft});
  const auto result = compute_calibration(samples);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->center_yaw, 0.0f);
  EXPECT_EQ(result->yaw_left_rel, -30.0f);
}

}  // namespace
}  // namespace veltrane::calibration
