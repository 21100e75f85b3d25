#pragma once
// Headless frames of the toolkit: a context with the program's fonts and a display
// size, mouse events fed in, and what a frame drew read back from its draw lists:
// the texts (decoded from the glyph quads) and the coloured vertices.
#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/palette.h"

namespace veltrane::testing {

struct DrawnText {
  std::string text;       // letters as drawn; a wide gap shows as a space
  ImU32 color = 0;
  float font_size = 0;    // pixels
  ImVec2 min, max;        // bounding box of the glyph quads
};

struct DrawnFrame {
  std::vector<DrawnText> texts;
  std::vector<ImDrawVert> vertices;  // every vertex of every list, in drawing order

  // The first text whose letters, spaces left out, equal the wanted ones; else the
  // first that holds them (labels side by side in one colour read as one text).
  std::optional<DrawnText> find(std::string_view wanted) const;
  bool has(std::string_view wanted) const { return find(wanted).has_value(); }
  // Every text with its colour and place, for a failure's message.
  std::string describe() const;
  // Opaque vertices of the colour inside the rectangle (the whole frame by default).
  std::vector<ImVec2> points_of(app::Color color, ImVec2 min = {-1e9f, -1e9f}, ImVec2 max = {1e9f, 1e9f}) const;
};

class HeadlessUi {
 public:
  explicit HeadlessUi(ImVec2 display = {520.0f, 480.0f}, float scale = 1.0f);
  ~HeadlessUi();
  HeadlessUi(const HeadlessUi&) = delete;
  HeadlessUi& operator=(const HeadlessUi&) = delete;

  ImGuiContext& context() { return *context_; }
  // One frame with the body between NewFrame and Render; returns what it drew.
  const DrawnFrame& frame(const std::function<void()>& body);
  const DrawnFrame& last() const { return last_; }

  void move_mouse(ImVec2 position);
  void mouse_button(bool down);
  // Moves there, presses and releases, one frame each; the click lands in the last.
  const DrawnFrame& click(ImVec2 position, const std::function<void()>& body);
  // Presses at `from`, moves to `to`, releases; a frame at each step.
  const DrawnFrame& drag(ImVec2 from, ImVec2 to, const std::function<void()>& body);

 private:
  ImGuiContext* previous_;
  ImGuiContext* context_;
  DrawnFrame last_;
};

// The hover text shown in the last frame: its window's rectangle and its lines, top to
// bottom. Absent when no hover text is shown.
struct ShownHoverText {
  ImVec2 min, max;
  std::vector<DrawnText> lines;
  std::string letters() const;  // every line's letters, spaces left out
  float widest() const;         // the widest line (pixels)
};
std::optional<ShownHoverText> shown_hover_text(const DrawnFrame& frame);

// Every failure of the hover-text rule in the frame: the text shown whole, wrapped at
// the lesser of 360 points and the client width less 16 points on either side, and
// placed wholly inside the client area (the display). Empty when it holds.
std::string hover_text_faults(const DrawnFrame& frame, std::string_view wanted);

ImVec2 centre_of(const DrawnText& text);
// The text with its spaces left out, as texts are compared.
std::string letters(std::string_view text);

}  // namespace veltrane::testing
