#pragma once
// Turning the six captured dots of a calibration run into a `Calibration`, or into
// the reason the run is rejected, told to the user in words they can act on.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "calibration/calibration_file.h"

namespace veltrane::calibration {

inline constexpr std::string_view log_target = "veltrane::calibration";

// The dots in the order they are shown and captured.
enum class Dot : std::uint8_t { Center = 0, TopLeft, BottomLeft, CenterMid, TopRight, BottomRight };
inline constexpr std::size_t dot_count = 6;

// "Center", "TopLeft", ... exactly as the enum names them.
std::string_view dot_name(Dot dot);

// One captured dot: the mean raw angles in degrees while the user looked at it.
struct CalibrationSample {
  float yaw = 0.0f;
  float pitch = 0.0f;
  float roll = 0.0f;
  Dot dot = Dot::Center;
  bool operator==(const CalibrationSample&) const = default;
};

// Why a run was rejected.
struct MissingDots {
  bool operator==(const MissingDots&) const = default;
};
struct YawRangeTooSmall {
  float yaw_span = 0.0f;
  bool operator==(const YawRangeTooSmall&) const = default;
};
struct PitchRangeTooSmall {
  float pitch_span = 0.0f;
  bool operator==(const PitchRangeTooSmall&) const = default;
};
struct YawReversed {
  bool operator==(const YawReversed&) const = default;
};
struct PitchReversed {
  bool operator==(const PitchReversed&) const = default;
};
using CalibrationError = std::variant<MissingDots, YawRangeTooSmall, PitchRangeTooSmall, YawReversed, PitchReversed>;

// What the user reads on the rejection screen.
std::string calibration_error_text(const CalibrationError& error);

// The first sample of each dot gives the centre, the four sides and their gains, all in
// 32-bit floats. Warns (target "veltrane::calibration") when the two centre samples lie
// more than 12 degrees apart and then uses the first alone.
std::expected<Calibration, CalibrationError> compute_calibration(std::span<const CalibrationSample> samples);

// A float in fixed-point notation with `decimals` digits after the point (none for 0),
// rounded from its exact value ties to even; the sign stays on a value that rounds to
// zero ("-0.0"); "NaN", "inf" and "-inf" for the values that are no number.
std::string fixed_text(float value, int decimals);

}  // namespace veltrane::calibration
