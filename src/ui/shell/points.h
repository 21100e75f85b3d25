#pragma once
// Points to pixels: the toolkit draws in pixels, the windows are laid out in points.
// The shell sets the scale of its window (DPI / 96) at creation and on a DPI change,
// bakes the fonts at it and scales the style by it; drawing code passes its literal
// sizes through `pt`. One window per process, on its own thread.
#include <imgui.h>

namespace veltrane::ui::shell {

float point_scale();
void set_point_scale(float scale);

inline float pt(float points) { return points * point_scale(); }
inline ImVec2 pt(ImVec2 points) { return ImVec2(points.x * point_scale(), points.y * point_scale()); }
inline ImVec2 pt(float x, float y) { return ImVec2(x * point_scale(), y * point_scale()); }

// The style in points, scaled to pixels.
ImGuiStyle scaled_style(const ImGuiStyle& points_style, float scale);

}  // namespace veltrane::ui::shell
