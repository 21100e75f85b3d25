/*
 * Runs one calibration overlay frame inside the current Dear ImGui frame. A padless, borderless
 * window is sized to the main viewport, a painter is built on its draw list with the window's
 * pixel rectangle, and update_overlay runs with that painter, this frame's ImGui input and the
 * caller's clock, monitor, window commands and pose source. The painter turns the panel from
 * pixels into points and scales every position and size it draws back into pixels, so the screens
 * lay out in points only.
 */
#include "calibration/overlay/imgui/overlay_imgui.h"

#include <cfloat>

#include "calibration/overlay/update_overlay.h"

namespace veltrane::calibration::overlay {
namespace {

constexpr ImGuiWindowFlags panel_flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                         ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                         ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav;

// From version 18700 IsKeyPressed takes the ImGuiKey itself; below that the key is first mapped
// through GetKeyIndex. Both pass repeat as true, so a held key reports again on its repeat frames.
bool pressed(ImGuiKey key) {
#if IMGUI_VERSION_NUM >= 18700
  return ImGui::IsKeyPressed(key, true);
#else
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), true);
#endif
}

}  // namespace

ImU32 draw_color(Color color) { return IM_COL32(color.r, color.g, color.b, 255); }

bool ImGuiFrameInput::key_pressed(Key key) const {
  // Any key other than Escape reads Space.
  return pressed(key == Key::Escape ? ImGuiKey_Escape : ImGuiKey_Space);
}

bool ImGuiFrameInput::primary_pressed() const { return ImGui::IsMouseClicked(ImGuiMouseButton_Left); }

// Example: a 3200 by 1800 pixel panel at scale 2 gives 1600 by 900 points.
Rect ImGuiScreenPainter::panel() const {
  return {panel_pixels_.left / scale_, panel_pixels_.top / scale_, panel_pixels_.width / scale_,
          panel_pixels_.height / scale_};
}

void ImGuiScreenPainter::filled_circle(Point center, float radius, Color fill) {
  list_.AddCircleFilled(pixels(center), radius * scale_, draw_color(fill));
}

void ImGuiScreenPainter::circle_outline(Point center, float radius, float width, Color stroke) {
  list_.AddCircle(pixels(center), radius * scale_, draw_color(stroke), 0, width * scale_);
}

void ImGuiScreenPainter::centered_text(Point anchor, float size, Color color, std::string_view text) {
  // A missing font callback, or one that gives null, falls back to the current ImGui font.
  ImFont* font = font_at_ ? font_at_(size) : nullptr;
  if (font == nullptr) font = ImGui::GetFont();
  const char* begin = text.data();
  const char* end = begin + text.size();
  const float pixel_size = size * scale_;
  // FLT_MAX as the wrap width keeps the text on one line; the extent is measured at the same pixel
  // size it is drawn at.
  const ImVec2 extent = font->CalcTextSizeA(pixel_size, FLT_MAX, 0.0f, begin, end);
  const ImVec2 at = pixels(anchor);
  // Moving the top-left corner back by half the extent centres the text on the anchor both ways.
  list_.AddText(font, pixel_size, {at.x - extent.x * 0.5f, at.y - extent.y * 0.5f}, draw_color(color), begin, end);
}

void overlay_imgui_frame(CalibrationOverlay& overlay, const FrameClock& clock, const Monitor& monitor,
                         WindowCommands& window, RawPoseSource& raw_pose, float scale,
                         ImGuiScreenPainter::FontAt font_at) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(viewport->Size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  // The frame's logic runs even when the panel is not drawn (a minimised window).
  ImGui::Begin("##calibration_overlay", nullptr, panel_flags);
  const ImVec2 pos = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  // The window's position and size are the panel in pixels.
  ImGuiScreenPainter painter(*ImGui::GetWindowDrawList(), {pos.x, pos.y, size.x, size.y}, scale, font_at);
  ImGuiFrameInput input;
  OverlayFrame frame{clock, input, monitor, window, raw_pose, painter};
  update_overlay(overlay, frame);
  ImGui::End();
  // Pops the three style variables pushed before Begin.
  ImGui::PopStyleVar(3);
}

}  // namespace veltrane::calibration::overlay
