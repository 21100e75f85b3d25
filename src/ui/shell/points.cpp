/*
 * Keeps a process-wide point-to-pixel scale and builds a pixel style from a style in points,
 * scaling the border widths as well as the sizes.
 */
#include "ui/shell/points.h"

#include <initializer_list>

namespace veltrane::ui::shell {
namespace {
float current_scale = 1.0f;
}

float point_scale() { return current_scale; }
// Zero, negative or NaN scales fall back to 1.
void set_point_scale(float scale) { current_scale = scale > 0.0f ? scale : 1.0f; }

ImGuiStyle scaled_style(const ImGuiStyle& points_style, float scale) {
  ImGuiStyle style = points_style;
  // At scale 1 the copy is returned unscaled.
  if (scale == 1.0f) return style;
  style.ScaleAllSizes(scale);
  // Strokes too: a 1-point outline is 1.5 pixels at 144 DPI.
  for (float* stroke : {&style.WindowBorderSize, &style.ChildBorderSize, &style.PopupBorderSize,
                        &style.FrameBorderSize, &style.TabBorderSize, &style.TabBarBorderSize,
                        &style.SeparatorTextBorderSize}) {
    *stroke *= scale;
  }
  return style;
}

}  // namespace veltrane::ui::shell
