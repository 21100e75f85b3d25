#pragma once
// The overlay inside a Dear ImGui frame: its central panel over the whole window, the
// frame's key and button presses, and the painter on the panel's draw list.
#include <imgui.h>

#include "calibration/overlay/overlay_seams.h"
#include "calibration/overlay/overlay_state.h"

namespace veltrane::calibration::overlay {

// The screens' colours are premultiplied, ImGui blends straight alpha. Over the opaque
// black that every frame starts from, a premultiplied colour (r, g, b, a) shows as
// exactly (r, g, b): drawn opaque it gives the same pixels, its anti-aliased edges
// included, since no two translucent shapes of the screens overlap. (Drawing it as the
// straight r·255/a would need more than 255 for most of the screens' colours.)
ImU32 draw_color(Color color);

class ImGuiFrameInput final : public FrameInput {
 public:
  bool key_pressed(Key key) const override;
  bool primary_pressed() const override;
};

// Paints on a draw list in pixels what the screens lay out in points: every position,
// radius, width and text size is scaled by the window's points-to-pixels scale.
class ImGuiScreenPainter final : public ScreenPainter {
 public:
  // The proportional font baked nearest to a text size in points.
  using FontAt = ImFont* (*)(float size);
  ImGuiScreenPainter(ImDrawList& list, Rect panel_pixels, float scale, FontAt font_at)
      : list_(list), panel_pixels_(panel_pixels), scale_(scale), font_at_(font_at) {}
  // The panel in points.
  Rect panel() const override;
  void filled_circle(Point center, float radius, Color fill) override;
  void circle_outline(Point center, float radius, float width, Color stroke) override;
  void centered_text(Point anchor, float size, Color color, std::string_view text) override;

 private:
  ImVec2 pixels(Point p) const { return {p.x * scale_, p.y * scale_}; }
  ImDrawList& list_;
  Rect panel_pixels_;
  float scale_;
  FontAt font_at_;
};

// One overlay frame in the current ImGui frame: the panel without margin, fill or
// border over the main viewport, painted in the proportional font.
void overlay_imgui_frame(CalibrationOverlay& overlay, const FrameClock& clock, const Monitor& monitor,
                         WindowCommands& window, RawPoseSource& raw_pose, float scale,
                         ImGuiScreenPainter::FontAt font_at);

}  // namespace veltrane::calibration::overlay
