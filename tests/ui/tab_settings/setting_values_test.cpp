/*
 * Checks how the settings tab's slider rows show, snap and read values. percent_formatter and
 * value_text turn a value into text, and snap_to_row holds a dragged value to its row's range and
 * steps. parse_value_text reads typed text back, as a fraction on percentage rows.
 */
#include "ui/tab_settings/setting_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace veltrane::ui::tab_settings {
namespace {

TEST(PercentFormatter, ShowsTheFractionInWholePercent) {
  const struct {
    double value;
    std::string_view text;
  } cases[] = {
      {0.5, "50%"},        {double{0.8f}, "80%"}, {double{0.7f}, "70%"}, {0.0, "0%"},
      {1.0, "100%"},       {0.234, "23%"},        {0.236, "24%"},
  };
  // 0.7f widened to double is just under 0.7, so "70%" shows rounding to the nearest percent, not
  // cutting; 0.236 giving "24%" shows the same.
  for (const auto& c : cases) EXPECT_EQ(percent_formatter(c.value), c.text) << c.value;
}

// Each slider reached by a drag lands only on its own steps, counted from its start.
TEST(SnapToStep, EveryDraggedValueLandsOnAStepInsideTheRange) {
  const struct {
    SliderRow row;
    int steps;  // steps from the start to the end of the range
  } sliders[] = {
      {YAW_SCALE_ROW, 58}, {DEAD_ZONE_ROW, 30}, {SMOOTHING_ROW, 99},
      {ARMS_ROW, 7},       {LANES_ROW, 4},      {CENTER_DEAD_ZONE_ROW, 70},
  };
  for (const auto& [row, steps] : sliders) {
    std::set<double> landed;
    // A drag along the rail and a little past both ends of it.
    for (int i = -50; i <= 1050; ++i) {
      // i from -50 to 1050 over 1000 runs the drag 5% past each end of the range.
      const double dragged = row.min + (row.max - row.min) * i / 1000.0;
      const double snapped = snap_to_row(dragged, row);
      ASSERT_GE(snapped, row.min) << row.label;
      ASSERT_LE(snapped, row.max) << row.label;
      const double position = (snapped - row.min) / row.step;
      // A value off the step grid is allowed only at max, for ranges whose length is not a whole
      // number of steps.
      ASSERT_TRUE(std::abs(position - std::round(position)) < 1e-6 || snapped == row.max) << row.label << snapped;
      landed.insert(snapped);
    }
    // One more distinct value than steps means every step, both ends included, was reached: yaw
    // scale runs 0.1f to 3.0 by 0.05, so 2.9 / 0.05 = 58 steps.
    EXPECT_EQ(landed.size(), static_cast<std::size_t>(steps + 1)) << row.label;
  }
}

TEST(SnapToStep, ArmsLandOnTheMultiplesOfEight) {
  std::set<double> landed;
  // Arms start at 8 and step by 8 up to 64, so dragging 0 to 80 yields only those eight values.
  for (double dragged = 0.0; dragged <= 80.0; dragged += 0.25) landed.insert(snap_to_row(dragged, ARMS_ROW));
  EXPECT_EQ(landed, (std::set<double>{8, 16, 24, 32, 40, 48, 56, 64}));
}

TEST(SnapToStep, NearestStepAndRangeEnds) {
  const struct {
    const SliderRow* row;
    double value;
    double expected;
  } cases[] = {
      {&ARMS_ROW, 11.9, 8.0},
      {&ARMS_ROW, 12.0, 16.0},
      {&ARMS_ROW, 1000.0, 64.0},
      {&YAW_SCALE_ROW, 0.0, double{0.1f}},
      {&YAW_SCALE_ROW, 0.12, double{0.1f}},
      {&YAW_SCALE_ROW, 0.13, double{0.1f} + 0.05},
      {&YAW_SCALE_ROW, 3.2, 3.0},
      {&DEAD_ZONE_ROW, 0.24, 0.0},
      {&DEAD_ZONE_ROW, 0.26, 0.5},
      {&DEAD_ZONE_ROW, -3.0, 0.0},
      {&SMOOTHING_ROW, 1.0, 0.99},  // the 99th step, inside the widened 0.99
      // The last step of 0.01 lies just past the widened 0.7: the end itself is kept.
      {&CENTER_DEAD_ZONE_ROW, 0.9, double{0.7f}},
      {&CENTER_DEAD_ZONE_ROW, double{0.7f}, double{0.7f}},
      {&LANES_ROW, std::numeric_limits<double>::quiet_NaN(), 1.0},
  };
  // Values past the range come back as the nearest end, halfway goes up (12 arms gives 16), and
  // NaN gives 1.0 for lanes.
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(snap_to_row(c.value, *c.row), c.expected) << c.row->label << " " << c.value;
  }
  // Stored back in the 32-bit field, the ends are the 32-bit values themselves.
  EXPECT_EQ(static_cast<float>(snap_to_row(0.0, YAW_SCALE_ROW)), 0.1f);
  // Narrowed to float, snapped ends must equal the float settings exactly, so a value written back
  // matches the end it was snapped to.
  EXPECT_EQ(static_cast<float>(snap_to_row(5.0, SMOOTHING_ROW)), 0.99f);
  EXPECT_EQ(static_cast<float>(snap_to_row(5.0, CENTER_DEAD_ZONE_ROW)), 0.7f);
  EXPECT_EQ(static_cast<float>(snap_to_row(0.2, YAW_SCALE_ROW)), 0.2f);
}

TEST(ValueText, WholeSlidersShowNoDecimals) {
  EXPECT_EQ(value_text(ARMS_ROW, 48.0), "48");
  EXPECT_EQ(value_text(LANES_ROW, 3.0), "3");
  EXPECT_EQ(value_text(YAW_SCALE_ROW, double{1.15f}), "1.15");
  // The dead zone row shows one decimal even on a whole value, unlike the whole-step arms and
  // lanes rows.
  EXPECT_EQ(value_text(DEAD_ZONE_ROW, 3.0), "3.0");
  EXPECT_EQ(value_text(SMOOTHING_ROW, double{0.25f}), "0.25");
  EXPECT_EQ(value_text(CENTER_DEAD_ZONE_ROW, double{0.5f}), "50%");
  EXPECT_EQ(value_text(LANE_GRAB_ROW, double{0.8f}), "80%");
}

TEST(ParseValueText, ReadsTypedNumbersAndPercents) {
  const struct {
    const SliderRow* row;
    std::string_view text;
    std::optional<double> value;
  } cases[] = {
      {&YAW_SCALE_ROW, "1.5", 1.5},
      {&YAW_SCALE_ROW, " 2 ", 2.0},
      {&YAW_SCALE_ROW, "+0.3", 0.3},
      {&DEAD_ZONE_ROW, "-1", -1.0},
      {&CENTER_DEAD_ZONE_ROW, "65%", 0.65},
      {&CENTER_DEAD_ZONE_ROW, "65", 0.65},
      {&LANE_GRAB_ROW, " 40 % ", 0.40},
      {&YAW_SCALE_ROW, "", std::nullopt},
      {&YAW_SCALE_ROW, "1.5x", std::nullopt},
      {&YAW_SCALE_ROW, "50%", std::nullopt},
      {&YAW_SCALE_ROW, "abc", std::nullopt},
      {&YAW_SCALE_ROW, "nan", std::nullopt},
      {&YAW_SCALE_ROW, "inf", std::nullopt},
      {&LANE_GRAB_ROW, "%", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_value_text(*c.row, c.text);
    // Parsing applies no range, so -1 is read for the dead zone. Percentage rows take "65" and
    // "65%" alike as 0.65, other rows refuse a percent sign, and empty text, trailing junk, nan
    // and inf give nothing.
    ASSERT_EQ(parsed.has_value(), c.value.has_value()) << c.text;
    if (parsed) {
      EXPECT_DOUBLE_EQ(*parsed, *c.value) << c.text;
    }
  }
}

}  // namespace
}  // namespace veltrane::ui::tab_settings
