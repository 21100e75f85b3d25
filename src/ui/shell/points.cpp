#include "ui/shell/points.h"

namespace veltrane::ui::shell {
namespace {
float current_scale = 1.0f;
}

float point_scale() { return current_scale; }
void set_point_scale(float scale) { current_scale = scale > 0.0f ? scale : 1.0f; }

ImGuiStyle scaled_style(const ImGuiStyle& points_style, float scale) {
  ImGuiStyle style = points_style;
  style.ScaleAllSizes(scale);
  return style;
}

}  // namespace veltrane::ui::shell
