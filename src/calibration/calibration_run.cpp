#include "calibration/calibration_run.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "log/log.h"

namespace veltrane::calibration {
namespace {

// The two looks at the centre may differ by this much (degrees, per axis) before the
// second is taken for a slip and only the first counts.
constexpr float center_agreement = 12.0f;
// Below this span (degrees) an axis was not really moved.
constexpr float min_span = 2.5f;
// Sides further than this from the centre (degrees), both on one side, mean the user
// looked the wrong way.
constexpr float reversal_margin = 4.0f;
// A side no further than this from the centre (degrees) cannot be measured.
constexpr float min_side_offset = 1.0f;
// Half the span, or a measured side, is stretched to this much output (degrees).
constexpr float yaw_reach = 80.0f;
constexpr float pitch_reach = 45.0f;
constexpr float min_gain = 1.0f;
constexpr float max_gain = 6.0f;
constexpr float max_side_gain = 8.0f;

float side_gain(float reach, float offset) {
  const float distance = std::fabs(offset);
  if (!(distance > min_side_offset)) return 0.0f;
  return std::min(max_side_gain, std::max(min_gain, reach / distance));
}

bool same_side_beyond_margin(float a, float b) {
  return std::fabs(a) > reversal_margin && std::fabs(b) > reversal_margin && (a > 0.0f) == (b > 0.0f);
}

}  // namespace

std::string_view dot_name(Dot dot) {
  switch (dot) {
    case Dot::Center:
      return "Center";
    case Dot::TopLeft:
      return "TopLeft";
    case Dot::BottomLeft:
      return "BottomLeft";
    case Dot::CenterMid:
      return "CenterMid";
    case Dot::TopRight:
      return "TopRight";
    case Dot::BottomRight:
      return "BottomRight";
  }
  return "";
}

std::string fixed_text(float value, int decimals) {
  // fmt writes the exact value's nearest digits, ties to even, and keeps the sign of a
  // value that rounds to zero; only its spelling of a value that is no number differs.
  if (std::isnan(value)) return "NaN";
  return fmt::format("{:.{}f}", value, decimals);
}

std::string calibration_error_text(const CalibrationError& error) {
  struct Text {
    std::string operator()(const MissingDots&) const { return "Some dots were not captured"; }
    std::string operator()(const YawRangeTooSmall& e) const {
      return "Left-right head turn was too small (" + fixed_text(e.yaw_span, 0) + " deg) - turn your head more";
    }
    std::string operator()(const PitchRangeTooSmall& e) const {
      return "Up-down head movement was too small (" + fixed_text(e.pitch_span, 0) +
             " deg) - look further up and down";
    }
    std::string operator()(const YawReversed&) const {
      return "Left and right look reversed - face the screen and look at each dot";
    }
    std::string operator()(const PitchReversed&) const { return "Up and down look reversed - look directly at each dot"; }
  };
  return std::visit(Text{}, error);
}

std::expected<Calibration, CalibrationError> compute_calibration(std::span<const CalibrationSample> samples) {
  std::array<std::optional<CalibrationSample>, dot_count> first{};
  for (const auto& sample : samples) {
    const auto index = static_cast<std::size_t>(sample.dot);
    if (index < dot_count && !first[index]) first[index] = sample;
  }
  for (const auto& sample : first) {
    if (!sample) return std::unexpected(MissingDots{});
  }
  const auto& c0 = *first[static_cast<std::size_t>(Dot::Center)];
  const auto& tl = *first[static_cast<std::size_t>(Dot::TopLeft)];
  const auto& bl = *first[static_cast<std::size_t>(Dot::BottomLeft)];
  const auto& c3 = *first[static_cast<std::size_t>(Dot::CenterMid)];
  const auto& tr = *first[static_cast<std::size_t>(Dot::TopRight)];
  const auto& br = *first[static_cast<std::size_t>(Dot::BottomRight)];

  float center_yaw = c0.yaw;
  float center_pitch = c0.pitch;
  float center_roll = c0.roll;
  if (std::fabs(c0.yaw - c3.yaw) > center_agreement || std::fabs(c0.pitch - c3.pitch) > center_agreement) {
    log::warn(log_target, "center samples disagree (yaw {} vs {}); using the first center only",
              fixed_text(c0.yaw, 1), fixed_text(c3.yaw, 1));
  } else {
    center_yaw = (c0.yaw + c3.yaw) * 0.5f;
    center_pitch = (c0.pitch + c3.pitch) * 0.5f;
    center_roll = (c0.roll + c3.roll) * 0.5f;
  }

  const float left = (tl.yaw + bl.yaw) * 0.5f;
  const float right = (tr.yaw + br.yaw) * 0.5f;
  const float top = (tl.pitch + tr.pitch) * 0.5f;
  const float bottom = (bl.pitch + br.pitch) * 0.5f;
  const float d_left = left - center_yaw;
  const float d_right = right - center_yaw;
  const float d_top = top - center_pitch;
  const float d_bottom = bottom - center_pitch;

  const float yaw_span = std::fabs(right - left);
  if (yaw_span < min_span) return std::unexpected(YawRangeTooSmall{yaw_span});
  if (same_side_beyond_margin(d_left, d_right)) return std::unexpected(YawReversed{});
  const float pitch_span = std::fabs(top - bottom);
  if (pitch_span < min_span) return std::unexpected(PitchRangeTooSmall{pitch_span});
  if (same_side_beyond_margin(d_top, d_bottom)) return std::unexpected(PitchReversed{});

  Calibration calibration;
  calibration.center_yaw = center_yaw;
  calibration.center_pitch = center_pitch;
  calibration.center_roll = center_roll;
  calibration.gain_yaw = std::min(max_gain, std::max(min_gain, yaw_reach / (yaw_span * 0.5f)));
  calibration.gain_pitch = std::min(max_gain, std::max(min_gain, pitch_reach / (pitch_span * 0.5f)));
  calibration.gain_roll = 1.0f;
  calibration.gain_yaw_left = side_gain(yaw_reach, d_left);
  calibration.gain_yaw_right = side_gain(yaw_reach, d_right);
  calibration.gain_pitch_up = side_gain(pitch_reach, d_top);
  calibration.gain_pitch_down = side_gain(pitch_reach, d_bottom);
  calibration.pitch_top_rel = d_top;
  calibration.yaw_left_rel = d_left;
  return calibration;
}

}  // namespace veltrane::calibration
