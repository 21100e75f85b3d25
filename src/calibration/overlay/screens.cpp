/*
 * Paints the overlay's screens through the ScreenPainter, placing everything relative to the
 * painter's panel rectangle. draw_dot_screen only reads the CalibrationOverlay: it draws the
 * captured dots, then the current target with its pulsing radius, then the hold ring whose alpha
 * grows with the time held. Colours with partial alpha go through with_alpha, which scales each
 * channel in linear light, so they reach the painter premultiplied.
 */
#include "calibration/overlay/screens.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace veltrane::calibration::overlay {
namespace {

constexpr Color white{255, 255, 255, 255};
// White at alpha 200, 140 and 230, grey 200 at alpha 180 (premultiplied).
constexpr Color captured_ring_color{229, 229, 229, 200};
constexpr Color target_ring_color{196, 196, 196, 140};
constexpr Color heading_color{244, 244, 244, 230};
constexpr Color hint_color{171, 171, 171, 180};

constexpr float captured_radius = 16.0f;
constexpr float captured_ring_radius = 22.0f;
constexpr float captured_ring_width = 2.0f;
constexpr float dark_dot_outline_extra = 2.0f;
constexpr float dark_dot_outline_width = 3.0f;
constexpr float target_ring_radius = 30.0f;
constexpr float target_ring_width = 2.0f;
constexpr float hold_ring_radius = 34.0f;
constexpr float hold_ring_width = 4.0f;
constexpr std::uint8_t hold_ring_r = 120, hold_ring_g = 230, hold_ring_b = 120;

constexpr float heading_offset = 60.0f;
constexpr float heading_size = 26.0f;
constexpr float hint_offset = 96.0f;
constexpr float hint_size = 18.0f;
constexpr std::string_view no_tracker_heading = "Tracker not running \u2014 start Veltrane first";
constexpr std::string_view hint_text = "Click to capture each dot  (or hold still)   \u2022   ESC to cancel";

constexpr float rejected_title_offset = -40.0f;
constexpr float rejected_title_size = 40.0f;
constexpr Color rejected_title_color{240, 120, 120, 255};
constexpr float rejected_reason_offset = 10.0f;
constexpr float rejected_reason_size = 24.0f;
constexpr Color rejected_reason_color{255, 235, 235, 255};
constexpr float rejected_hint_offset = 60.0f;
constexpr float rejected_hint_size = 20.0f;
constexpr Color rejected_hint_color{210, 210, 210, 255};

constexpr float complete_size = 42.0f;
constexpr Color complete_color{120, 230, 120, 255};

// Seconds as a 32-bit float: whole seconds plus the nanoseconds over 10^9.
float seconds(std::chrono::nanoseconds elapsed) {
  // Example: 1,400,000,000 ns splits into 1 whole second and 400,000,000 ns, which gives 1.0 + 0.4
  // = 1.4.
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const auto nanos = elapsed - whole;
  return static_cast<float>(whole.count()) + static_cast<float>(nanos.count()) / 1e9f;
}

// The sRGB transfer functions (IEC 61966-2-1) on 8-bit values.
float linear_from_srgb(std::uint8_t c) {
  const float value = c;
  // Inputs up to 10 use the linear segment of the curve and higher inputs use the power segment,
  // so 255 maps to exactly 1.0.
  if (value <= 10.0f) return value / 3294.6f;
  return std::pow((value + 14.025f) / 269.025f, 2.4f);
}

std::uint8_t srgb_from_linear(float v) {
  // Out-of-range products are clamped first: zero or below gives 0, and anything above 1 gives
  // 255.
  if (v <= 0.0f) return 0;
  if (v > 1.0f) return 255;
  // The added 0.5 rounds to the nearest value before the cast truncates.
  const float encoded = v <= 0.0031308f ? 3294.6f * v + 0.5f : 269.025f * std::pow(v, 1.0f / 2.4f) - 14.025f + 0.5f;
  return static_cast<std::uint8_t>(std::clamp(encoded, 0.0f, 255.0f));
}

Point panel_center(const Rect& panel) { return {panel.left + panel.width * 0.5f, panel.top + panel.height * 0.5f}; }

}  // namespace

Point dot_position(const Rect& panel, Dot dot) {
  // Example: the first entry in dot_looks sits at 0.5, 0.5, so on a panel with left 0 and width
  // 1920 its x is 960.
  const auto& look = dot_looks[static_cast<std::size_t>(dot)];
  return {panel.left + look.fx * panel.width, panel.top + look.fy * panel.height};
}

float pulse_radius(std::chrono::nanoseconds since_shown) {
  const float t = seconds(since_shown);
  // The angle advances 4 radians per second, so one full swing takes about 1.57 seconds (2π / 4).
  return 16.0f + 4.0f * (0.5f + 0.5f * std::sin(4.0f * t));
}

Color with_alpha(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  // Full alpha returns the channels unchanged and skips the round trip through the transfer
  // functions.
  if (a == 255) return {r, g, b, 255};
  // Zero alpha premultiplies every channel to zero, so the result is all zeros whatever the
  // colour.
  if (a == 0) return {0, 0, 0, 0};
  const float scale = static_cast<float>(a) / 255.0f;
  return {srgb_from_linear(linear_from_srgb(r) * scale), srgb_from_linear(linear_from_srgb(g) * scale),
          srgb_from_linear(linear_from_srgb(b) * scale), a};
}

Color hold_ring_color(std::chrono::nanoseconds held) {
  // The fraction is capped at 1, so the ring stays fully opaque once the hold time has passed.
  // Example: holding for 700 ms gives 0.5 and an alpha of floor(127.5) = 127.
  const float fraction = std::min(1.0f, seconds(held) / seconds(hold_still_time));
  const float alpha = std::clamp(std::floor(255.0f * fraction), 0.0f, 255.0f);
  return with_alpha(hold_ring_r, hold_ring_g, hold_ring_b, static_cast<std::uint8_t>(alpha));
}

void draw_dot_screen(ScreenPainter& painter, const CalibrationOverlay& overlay, bool had_pose, Instant now) {
  const Rect panel = painter.panel();
  // The `i < dot_count` bound keeps the dot_looks index in range in the frame where dot_index
  // reaches the count.
  for (std::size_t i = 0; i < overlay.dot_index && i < dot_count; ++i) {
    const Point at = dot_position(panel, static_cast<Dot>(i));
    painter.filled_circle(at, captured_radius, dot_looks[i].color);
    painter.circle_outline(at, captured_ring_radius, captured_ring_width, captured_ring_color);
  }
  // Only in the frame of the sixth capture; the run's own screen follows.
  if (overlay.dot_index >= dot_count) return;

  const auto target = static_cast<Dot>(overlay.dot_index);
  const DotLook& look = dot_looks[overlay.dot_index];
  const Point at = dot_position(panel, target);
  const float radius = pulse_radius(now - overlay.dot_shown_at);
  // The bottom-right dot is near-black, so a white outline 2 units wider keeps it visible against
  // the black backdrop.
  if (target == Dot::BottomRight) {
    painter.circle_outline(at, radius + dark_dot_outline_extra, dark_dot_outline_width, white);
  }
  painter.filled_circle(at, radius, look.color);
  painter.circle_outline(at, target_ring_radius, target_ring_width, target_ring_color);

  if (overlay.steady_since) {
    painter.circle_outline(at, hold_ring_radius, hold_ring_width, hold_ring_color(now - *overlay.steady_since));
  }

  const float center_x = panel.left + panel.width * 0.5f;
  // The count shows dot_index + 1, so the first dot reads as 1 of dot_count. When no raw pose was
  // read this frame, the no-tracker message replaces the prompt.
  const std::string heading =
      had_pose ? fmt::format("{}  ({}/{})  \u2014  look at the dot and CLICK", look.prompt, overlay.dot_index + 1,
                             dot_count)
               : std::string(no_tracker_heading);
  painter.centered_text({center_x, panel.top + heading_offset}, heading_size, heading_color, heading);
  painter.centered_text({center_x, panel.top + hint_offset}, hint_size, hint_color, hint_text);
}

void draw_rejected_screen(ScreenPainter& painter, std::string_view reason) {
  // The title, reason and hint are stacked around the panel centre at vertical offsets of -40, +10
  // and +60.
  const Point c = panel_center(painter.panel());
  painter.centered_text({c.x, c.y + rejected_title_offset}, rejected_title_size, rejected_title_color,
                        "Calibration not valid");
  painter.centered_text({c.x, c.y + rejected_reason_offset}, rejected_reason_size, rejected_reason_color, reason);
  painter.centered_text({c.x, c.y + rejected_hint_offset}, rejected_hint_size, rejected_hint_color,
                        "Press SPACE to try again,  ESC to cancel");
}

void draw_complete_screen(ScreenPainter& painter) {
  painter.centered_text(panel_center(painter.panel()), complete_size, complete_color, "Calibration complete");
}

}  // namespace veltrane::calibration::overlay
