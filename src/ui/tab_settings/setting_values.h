#pragma once
// The Settings tab's value controls without the toolkit: each slider's range, step and
// value text, and how a dragged or typed value is kept on the slider's steps.
#include <optional>
#include <string>
#include <string_view>

namespace veltrane::ui::tab_settings {

// How a slider's value field shows its value.
enum class ValueText {
  Whole,     // no decimals
  Decimal1,  // one decimal
  Decimal2,  // two decimals
  Percent,   // percent_formatter
};

struct SliderRow {
  std::string_view label;
  double min;
  double max;
  double step;  // counted from min
  ValueText text;
  std::string_view suffix;  // shown right of the value field; empty for none
  std::string_view hover;
};

// The tracking grid's sliders. The bounds 0.1 and 0.99 are the 32-bit values widened,
// so the ends of the rails are exactly the values the 32-bit fields can hold.
inline constexpr SliderRow YAW_SCALE_ROW{
    "Yaw scale", double{0.1f}, 3.0, 0.05, ValueText::Decimal2, "x",
    "Left/right sensitivity. Higher turns your in-game view further for the same head turn."};
inline constexpr SliderRow PITCH_SCALE_ROW{
    "Pitch scale", double{0.1f}, 3.0, 0.05, ValueText::Decimal2, "x",
    "Up/down sensitivity. Higher looks further up or down for the same head tilt."};
inline constexpr SliderRow ROLL_SCALE_ROW{
    "Roll scale", double{0.1f}, 3.0, 0.05, ValueText::Decimal2, "x",
    "Head-tilt (ear-to-shoulder) sensitivity. Most people keep this low or at zero."};
inline constexpr SliderRow DEAD_ZONE_ROW{
    "Dead zone", 0.0, 15.0, 0.5, ValueText::Decimal1, "deg",
    "Degrees of movement near center that are ignored, so small idle motion does not drift your view."};
inline constexpr SliderRow SMOOTHING_ROW{
    "Smoothing", 0.0, double{0.99f}, 0.01, ValueText::Decimal2, "",
    "How much jitter is filtered out. Higher is steadier but adds slight lag; lower is snappier but shakier."};

// The channel-shaping grid's sliders; 0.7 is the 32-bit value widened.
inline constexpr SliderRow ARMS_ROW{
    "Arms", 8.0, 64.0, 8.0, ValueText::Whole, "",
    "Number of pan directions the channel can lock to. More arms allow finer angles."};
inline constexpr SliderRow LANES_ROW{
    "Lanes per axis", 1.0, 5.0, 1.0, ValueText::Whole, "", "How many parallel tracks each axis is divided into."};
inline constexpr SliderRow CENTER_DEAD_ZONE_ROW{
    "Center dead zone", 0.0, double{0.7f}, 0.01, ValueText::Percent, "",
    "How far you must move from center before a channel engages."};
inline constexpr SliderRow LANE_GRAB_ROW{
    "Lane grab / lock", 0.0, 1.0, 0.01, ValueText::Percent, "",
    "How strongly movement is held to the locked channel. Higher resists leaving the channel."};

// The value text of the two percent sliders: the value times 100 without decimals,
// then "%" (0.5 gives "50%", the widened 0.7 gives "70%").
std::string percent_formatter(double value);

// The value kept in [min, max] and moved to the nearest step counted from min; a
// step past max (a range that is no whole number of steps) gives max.
double snap_to_step(double value, double min, double max, double step);
inline double snap_to_row(double value, const SliderRow& row) {
  return snap_to_step(value, row.min, row.max, row.step);
}

// What the value field shows for the value.
std::string value_text(const SliderRow& row, double value);

// The number typed into a value field, read back: blanks around it are allowed, and
// in a percent field a trailing "%" too, the number then counting in percent. Absent
// for anything else, so a half-typed entry changes nothing.
std::optional<double> parse_value_text(const SliderRow& row, std::string_view text);

// The camera index drag value: whole numbers 0 to 9, one per point dragged.
inline constexpr std::string_view CAMERA_INDEX_LABEL = "Camera index";
inline constexpr std::string_view CAMERA_INDEX_HOVER =
    "Which webcam to use. 0 is the default camera; raise it if you have more than one camera connected.";
inline constexpr unsigned CAMERA_INDEX_MAX = 9;

}  // namespace veltrane::ui::tab_settings
