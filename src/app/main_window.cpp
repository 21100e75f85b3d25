/*
 * Draws the application icon from a formula and assembles the main window's options for the shell.
 * Each icon pixel mixes the background and `accent` by how much of a smoothed target shape covers
 * that pixel's centre. `main_window_options` embeds that icon and the sizes from `app_font_sizes`,
 * and `run_main_window` hands the shell a creation function that passes its dependencies on to
 * `create_app`.
 */
#include "app/main_window.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/palette.h"

namespace veltrane::app {
namespace {

constexpr std::uint32_t icon_size = 32;
constexpr Color icon_background{15, 17, 17};
constexpr float ring_radius = 11.5f;
constexpr float ring_half_width = 1.25f;
constexpr float ring_gap = 0.4f;          // radians around each axis direction
constexpr float cross_inner = 3.0f;
constexpr float cross_outer = 8.0f;
constexpr float cross_half_width = 1.0f;
constexpr float dot_radius = 1.5f;

// How much of the pixel at distance `d` from an edge lies inside (a one-pixel ramp).
float coverage(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

// Coverage from 0 to 1 of the target at offset (x, y) from the icon's centre: the brightest of
// ring, cross and dot, so overlaps never add up past 1.
float target_coverage(float x, float y) {
  const float r = std::hypot(x, y);
  float ring = coverage(std::fabs(r - ring_radius) - ring_half_width);
  // The ring is broken around the four axis directions, leaving four corner arcs.
  const float angle = std::atan2(std::fabs(y), std::fabs(x));
  const float to_axis = std::min(angle, std::numbers::pi_v<float> / 2.0f - angle);
  // Multiplying the angle to the nearest axis by the radius turns it into arc length, so each
  // gap's edge blurs over about one pixel; at r = 11.5 a gap of 0.4 radians leaves about 4.6
  // pixels clear on each side of an axis.
  ring *= std::clamp((to_axis - ring_gap) * r + 0.5f, 0.0f, 1.0f);
  auto bar = [](float along, float across) {
    const float a = std::fabs(along);
    // Distance outside one arm's box: |along| from 3 to 8 and |across| within 1. At (5, 0) this is
    // max(−2, −3, −1) = −1, which is fully covered; the hollow centre is left for the dot.
    const float outside = std::max({cross_inner - a, a - cross_outer, std::fabs(across) - cross_half_width});
    return coverage(outside);
  };
  const float cross = std::max(bar(x, y), bar(y, x));
  const float dot = coverage(r - dot_radius);
  return std::max({ring, cross, dot});
}

}  // namespace

ui::shell::Icon app_icon() {
  ui::shell::Icon icon{icon_size, icon_size, {}};
  icon.rgba.resize(std::size_t{icon_size} * icon_size * 4);
  const float centre = icon_size / 2.0f;
  for (std::uint32_t py = 0; py < icon_size; ++py) {
    for (std::uint32_t px = 0; px < icon_size; ++px) {
      // Sampled at the pixel's centre, so px = 0 lands at offset −15.5 and the shape stays
      // symmetric about the icon's middle.
      const float k = target_coverage(static_cast<float>(px) + 0.5f - centre, static_cast<float>(py) + 0.5f - centre);
      auto mix = [k](std::uint8_t bg, std::uint8_t fg) {
        // k = 0 gives the background and k = 1 gives `accent`, rounded to the nearest byte.
        return static_cast<std::uint8_t>(std::lround(static_cast<float>(bg) + (static_cast<float>(fg) - bg) * k));
      };
      std::uint8_t* out = &icon.rgba[(std::size_t{py} * icon_size + px) * 4];
      out[0] = mix(icon_background.r, palette::accent.r);
      out[1] = mix(icon_background.g, palette::accent.g);
      out[2] = mix(icon_background.b, palette::accent.b);
      // The smoothing is already in the mixed colour against the background, so alpha stays
      // opaque.
      out[3] = 255;
    }
  }
  return icon;
}

ui::shell::WindowOptions main_window_options() {
  ui::shell::WindowOptions options;
  options.title = "Veltrane";
  options.icon = app_icon();
  options.inner_size = ImVec2(520.0f, 480.0f);
  options.min_inner_size = ImVec2(480.0f, 420.0f);
  options.resizable = true;
  options.font_sizes = app_font_sizes();
  return options;
}

std::expected<void, std::string> run_main_window(AppDependencies dependencies) {
  return ui::shell::run_window(app_name, main_window_options(),
                               [&dependencies](ui::shell::CreationContext& creation) -> std::unique_ptr<ui::shell::App> {
                                 return create_app(creation, std::move(dependencies));
                               });
}

}  // namespace veltrane::app
