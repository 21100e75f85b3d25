#pragma once
// The overlay's three screens, painted over pure black, which the window shows as
// see-through: the dots while they are captured, the reason a run was rejected, and
// the completion message.
#include <array>
#include <string_view>

#include "calibration/overlay/overlay_seams.h"
#include "calibration/overlay/overlay_state.h"

namespace veltrane::calibration::overlay {

struct DotLook {
  float fx;  // position as fractions of the panel's width and height
  float fy;
  Color color;
  std::string_view prompt;
};

// The dots in `Dot` order. The bottom-right dot is near-black, not black, which the
// window would show as see-through.
inline constexpr std::array<DotLook, dot_count> dot_looks{{
    {0.5f, 0.5f, {255, 255, 255, 255}, "Look at the CENTER dot"},
    {0.06f, 0.06f, {220, 40, 40, 255}, "Look at the TOP-LEFT dot"},
    {0.06f, 0.94f, {40, 200, 80, 255}, "Look at the BOTTOM-LEFT dot"},
    {0.5f, 0.5f, {40, 120, 255, 255}, "Look at the CENTER dot again"},
    {0.94f, 0.06f, {255, 255, 255, 255}, "Look at the TOP-RIGHT dot"},
    {0.94f, 0.94f, {10, 10, 10, 255}, "Look at the BOTTOM-RIGHT dot"},
}};

// Where the dot lies in the panel.
Point dot_position(const Rect& panel, Dot dot);
// The target dot's radius `since_shown` after it appeared: 18, swinging between 16 and 20.
float pulse_radius(std::chrono::nanoseconds since_shown);
// The colour (r, g, b) at alpha a in the premultiplied form the painter takes: each
// channel scaled by a in linear light (sRGB transfer functions on 8-bit values).
Color with_alpha(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
// The hold ring's colour after holding still that long: fades in over the hold time.
Color hold_ring_color(std::chrono::nanoseconds held);

// Reads dot_index, dot_shown_at and steady_since; `had_pose` says whether this frame
// read a raw pose, that is, whether a tracker is running.
void draw_dot_screen(ScreenPainter& painter, const CalibrationOverlay& overlay, bool had_pose, Instant now);
void draw_rejected_screen(ScreenPainter& painter, std::string_view reason);
void draw_complete_screen(ScreenPainter& painter);

}  // namespace veltrane::calibration::overlay
