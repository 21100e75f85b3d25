#pragma once
// The main window's dark theme: the toolkit's dark style with the program's palette,
// strokes, rounding and spacing, and the widget pieces the toolkit cannot express on
// its own (per-state outlines in `accent`, the 1-point hover growth, the button greys).
#include <imgui.h>

#include <optional>
#include <string_view>

#include "app/palette.h"
#include "ui/fonts/fonts.h"

namespace veltrane::app {

namespace fonts = ui::fonts;

struct Stroke {
  float width = 0.0f;
  Color color;
};

enum class WidgetState { NonInteractive, Inactive, Hovered, Active, Open };

// How a widget looks in one state. `fill` is a widget's background (frames, sliders);
// `weak_fill` the fill of buttons and drop-down buttons; `expansion` how far the
// widget's frame grows past its rectangle.
struct WidgetVisuals {
  Color fill;
  Color weak_fill;
  Stroke outline;
  Stroke foreground;
  float rounding;
  float expansion;
};

WidgetVisuals widget_visuals(WidgetState state);

namespace theme {
inline constexpr float window_margin = 16.0f;
inline constexpr float window_rounding = 6.0f;
inline constexpr float item_spacing_x = 8.0f;
inline constexpr float item_spacing_y = 6.0f;
inline constexpr float button_padding_x = 12.0f;
inline constexpr float button_padding_y = 6.0f;
// The least size of an interactive widget; rows centre their items within its height.
inline constexpr float interactive_width = 40.0f;
inline constexpr float interactive_height = 28.0f;
inline constexpr float slider_width = 200.0f;
inline constexpr float separator_height = 6.0f;
// Hover texts wrap at this width, or narrower where the window is.
inline constexpr float tooltip_wrap_width = 360.0f;
}  // namespace theme

// What a selected item is drawn with: the selection background as it lies over
// `card_fill` (a premultiplied colour cannot be blended by the renderer, so its result is
// drawn opaque), its outline, and a text dark enough to read on that light background.
inline constexpr Color selection_fill = premultiplied_over(selection_premultiplied, palette::card_fill);
inline constexpr Stroke selection_outline{1.0f, palette::accent};
inline constexpr Color selection_text = palette::panel_fill;

// The theme on the context's style (in points; the shell scales it to pixels).
void install_theme(ImGuiContext& context);

// The face at the size (points), or the current font where no fonts were added.
ImFont* sized_font(fonts::Face face, float size);
// The width in pixels of the text in the face at the size (points).
float text_width(std::string_view text, float size, fonts::Face face = fonts::Face::Proportional);

// The state of the item just added: hovered, held, or open when the caller says so.
WidgetState last_item_state(bool open = false);

// The outline of the item just added in its state's stroke (the toolkit has one border
// colour, so the hovered, pressed and open outlines are drawn over it), grown by the
// state's expansion.
void draw_state_outline(bool open = false);

struct ButtonLook {
  std::optional<Color> fill;        // every state; else the theme's weak fill greys
  std::optional<Color> text;        // every state; else the state's foreground colour
  float text_size = fonts::body_size;
  bool outline = true;              // the state's outline; false: none at all
  std::optional<float> rounding;    // else the state's rounding
  ImVec2 min_size{0.0f, 0.0f};      // points, beyond the interactive size
};

// A push button; true on a primary click in this frame. `label` may carry "##id".
bool button(const char* label, const ButtonLook& look = {});

// A text label in a font and colour of its own, from a size in points.
void label(std::string_view text, float size, Color color, fonts::Face face = fonts::Face::Proportional);

// A label whose letters stand apart by the spacing (points), drawn glyph by glyph.
void spaced_label(std::string_view text, float size, Color color, float letter_spacing);

// A label wrapped to the region's width.
void wrapped_label(std::string_view text, float size, Color color);

// A selectable label: while selected it shows the selection (background, outline and
// text); else the theme's header colours when hovered or pressed. True on a click.
bool selectable(const char* label, bool selected, ImVec2 size = {0.0f, 0.0f});

// The width (pixels) hover texts wrap at in a client area of the width (pixels): 360
// points, or the width less the window's inner margin on both sides where that is less.
float tooltip_wrap(float client_width);
// Where a hover text of the size (pixels) goes for the pointer: below and right of it,
// above it where there is no room below, always wholly inside the client rectangle.
ImVec2 tooltip_position(ImVec2 pointer, ImVec2 size, ImVec2 client_min, ImVec2 client_max);
// The hover text of the item just added, while it is hovered in the given way.
void hover_text(std::string_view text, ImGuiHoveredFlags flags = 0);

// Vertical space in points, exactly (no item spacing added).
void space(float points);
// Space across in points inside a row, beyond the item spacing.
void space_across(float points);

// A horizontal separator: 6 points high with a 1-point `border` line in its middle.
void separator();

// A horizontal row across the available width: items left to right, each centred
// vertically within the interactive height (or the row's own height).
class Row {
 public:
  explicit Row(float height_points = theme::interactive_height);
  // Before each item: places the cursor for an item of this height (pixels).
  void item(float item_height);
  void text_item(float font_size_points);
  // After the last item: the cursor moves below the row.
  void end();
  float top() const { return top_; }
  float height() const { return height_; }

 private:
  float top_;
  float left_;
  float height_;
  float tallest_ = 0.0f;
  bool first_ = true;
};

}  // namespace veltrane::app
