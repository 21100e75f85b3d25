/*
 * Builds the main window's look on Dear ImGui: `install_theme` writes the style, `widget_visuals`
 * gives per-state colours and strokes, and drawing helpers use the current window's draw list.
 * Point sizes go through `pt` before use, but `install_theme` stores its style values without
 * scaling. Fonts come from `sized_font`, which falls back to the current font, so no helper ever
 * draws with a null font. A `Row` records its top edge when constructed and needs `item` before
 * each element and `end` after the last.
 */
#include "app/theme.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "ui/shell/points.h"

namespace veltrane::app {
namespace {

using ui::shell::pt;

// An opaque neutral grey of the given level.
constexpr Color grey(std::uint8_t level) { return Color{level, level, level}; }

// The dark theme's button greys by state.
constexpr std::uint8_t weak_fill_non_interactive = 27;
constexpr std::uint8_t weak_fill_inactive = 60;
constexpr std::uint8_t weak_fill_hovered = 70;
constexpr std::uint8_t weak_fill_active = 55;
constexpr std::uint8_t weak_fill_open = 45;
constexpr float corner_rounding = 4.0f;
// Points by which a hovered or pressed widget's frame grows on every side.
constexpr float hover_growth = 1.0f;

}  // namespace

// Falls back to the current font when the face has no font at that size.
ImFont* sized_font(fonts::Face face, float size) {
  ImFont* font = fonts::font(face, size);
  return font ? font : ImGui::GetFont();
}

// Measured at the font's own size with no width limit, so the result is one unwrapped line.
float text_width(std::string_view text, float size, fonts::Face face) {
  ImFont* font = sized_font(face, size);
  return font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

// Only Hovered and Active grow by `hover_growth`, and Active has the thickest strokes; Open keeps
// the resting fill with an accent outline.
WidgetVisuals widget_visuals(WidgetState state) {
  using namespace palette;
  switch (state) {
    case WidgetState::NonInteractive:
      return {card_fill, grey(weak_fill_non_interactive), {1.0f, border}, {1.0f, text_muted}, corner_rounding, 0.0f};
    case WidgetState::Inactive:
      return {card_fill, grey(weak_fill_inactive), {1.0f, border}, {1.5f, text_light}, corner_rounding, 0.0f};
    case WidgetState::Hovered:
      return {hover_fill, grey(weak_fill_hovered), {1.0f, accent}, {1.5f, accent}, corner_rounding, hover_growth};
    case WidgetState::Active:
      return {active_fill, grey(weak_fill_active), {1.5f, accent}, {2.0f, accent}, corner_rounding, hover_growth};
    case WidgetState::Open:
      return {card_fill, grey(weak_fill_open), {1.0f, accent}, {1.5f, accent}, corner_rounding, 0.0f};
  }
  // Reached only for a value outside the enumerators, which then looks Inactive.
  return widget_visuals(WidgetState::Inactive);
}

// Builds a fresh style from ImGui's dark preset rather than editing the existing one, then
// restores the caller's current context.
void install_theme(ImGuiContext& context) {
  // `ImGui::GetStyle` reads the current context, so the target context must be current while the
  // style is assigned.
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(&context);
  ImGuiStyle style;
  ImGui::StyleColorsDark(&style);

  style.WindowPadding = ImVec2(theme::window_margin, theme::window_margin);
  style.WindowRounding = theme::window_rounding;
  style.WindowBorderSize = 1.0f;
  style.ItemSpacing = ImVec2(theme::item_spacing_x, theme::item_spacing_y);
  style.FramePadding = ImVec2(theme::button_padding_x, theme::button_padding_y);
  style.FrameRounding = corner_rounding;
  style.FrameBorderSize = 1.0f;
  style.PopupRounding = corner_rounding;
  style.GrabRounding = corner_rounding;
  style.ChildRounding = 0.0f;
  style.ChildBorderSize = 0.0f;

  using namespace palette;
  ImVec4* c = style.Colors;
  c[ImGuiCol_Text] = text_light.vec4();
  c[ImGuiCol_TextDisabled] = text_muted.vec4();
  c[ImGuiCol_WindowBg] = panel_fill.vec4();
  c[ImGuiCol_PopupBg] = panel_fill.vec4();
  c[ImGuiCol_Border] = border.vec4();
  c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_FrameBg] = card_fill.vec4();
  c[ImGuiCol_FrameBgHovered] = hover_fill.vec4();
  c[ImGuiCol_FrameBgActive] = active_fill.vec4();
  // Windows show no title bar colour of their own: the title sits on the window's fill.
  c[ImGuiCol_TitleBg] = panel_fill.vec4();
  c[ImGuiCol_TitleBgActive] = panel_fill.vec4();
  c[ImGuiCol_TitleBgCollapsed] = panel_fill.vec4();
  c[ImGuiCol_MenuBarBg] = card_fill.vec4();
  c[ImGuiCol_ScrollbarBg] = extreme_fill.vec4();
  c[ImGuiCol_CheckMark] = accent.vec4();
  c[ImGuiCol_SliderGrab] = text_light.vec4();
  c[ImGuiCol_SliderGrabActive] = accent.vec4();
  c[ImGuiCol_Button] = grey(weak_fill_inactive).vec4();
  c[ImGuiCol_ButtonHovered] = grey(weak_fill_hovered).vec4();
  c[ImGuiCol_ButtonActive] = grey(weak_fill_active).vec4();
  c[ImGuiCol_Header] = grey(weak_fill_open).vec4();
  c[ImGuiCol_HeaderHovered] = hover_fill.vec4();
  c[ImGuiCol_HeaderActive] = active_fill.vec4();
  c[ImGuiCol_Separator] = border.vec4();
  c[ImGuiCol_SeparatorHovered] = accent.vec4();
  c[ImGuiCol_SeparatorActive] = accent.vec4();
  c[ImGuiCol_NavHighlight] = accent.vec4();
  // Straight-alpha blending cannot lay a premultiplied colour over the text field:
  // the field's fill is known, so the blend's result is drawn opaque.
  c[ImGuiCol_TextSelectedBg] = premultiplied_over(selection_premultiplied, card_fill).vec4();

  // Replaces the whole style, so any earlier change to this context's style is lost.
  ImGui::GetStyle() = style;
  ImGui::SetCurrentContext(previous);
}

// Pressed wins over hovered, and hovered wins over open; NonInteractive is never returned.
WidgetState last_item_state(bool open) {
  if (ImGui::IsItemActive()) return WidgetState::Active;
  if (ImGui::IsItemHovered()) return WidgetState::Hovered;
  return open ? WidgetState::Open : WidgetState::Inactive;
}

// Outlines the last item in its state's stroke, grown by the state's expansion; an Open item gets
// an accent outline without growth.
void draw_state_outline(bool open) {
  const WidgetState state = last_item_state(open);
  if (state == WidgetState::Inactive) return;  // the toolkit's own border is the rest outline
  const WidgetVisuals visuals = widget_visuals(state);
  const float grow = pt(visuals.expansion);
  const ImVec2 min = ImGui::GetItemRectMin() - ImVec2(grow, grow);
  const ImVec2 max = ImGui::GetItemRectMax() + ImVec2(grow, grow);
  ImGui::GetWindowDrawList()->AddRect(min, max, visuals.outline.color.u32(), pt(visuals.rounding), 0,
                                      pt(visuals.outline.width));
}

// A button drawn by hand: its size is the caption plus frame padding, but no smaller than the
// interactive size or `look.min_size`, both in points. Returns true on the frame it is clicked.
bool button(const char* label, const ButtonLook& look) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return false;
  ImFont* font = sized_font(fonts::Face::Proportional, look.text_size);
  // Pushed before measuring, so the caption is sized in the look's text size; every return after
  // this pops it again.
  ImGui::PushFont(font);
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImGuiID id = window->GetID(label);
  // Text after "##" is hidden from the measurement, so it can give the ID without showing.
  const ImVec2 text = ImGui::CalcTextSize(label, nullptr, true);
  ImVec2 size = text + style.FramePadding * 2.0f;
  size = ImMax(size, pt(ImVec2(theme::interactive_width, theme::interactive_height)));
  size = ImMax(size, pt(look.min_size));
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect bb(pos, pos + size);
  ImGui::ItemSize(size, 0.0f);
  // A clipped button submits nothing more and reports no click.
  if (!ImGui::ItemAdd(bb, id)) {
    ImGui::PopFont();
    return false;
  }
  bool hovered = false;
  bool held = false;
  const bool pressed = ImGui::ButtonBehavior(bb, id, &hovered, &held);
  // Buttons never take the Open look.
  const WidgetState state =
      held ? WidgetState::Active : (hovered ? WidgetState::Hovered : WidgetState::Inactive);
  const WidgetVisuals visuals = widget_visuals(state);
  const float grow = pt(visuals.expansion);
  // The frame may grow past the item's box while the caption stays centred in the box.
  const ImRect frame(bb.Min - ImVec2(grow, grow), bb.Max + ImVec2(grow, grow));
  const float rounding = pt(look.rounding.value_or(visuals.rounding));
  ImDrawList* draw = window->DrawList;
  // An explicit fill, such as the transparent one the tabs pass, replaces the state's grey.
  const Color fill = look.fill.value_or(visuals.weak_fill);
  draw->AddRectFilled(frame.Min, frame.Max, fill.u32(), rounding);
  if (look.outline) draw->AddRect(frame.Min, frame.Max, visuals.outline.color.u32(), rounding, 0, pt(visuals.outline.width));
  const Color caption = look.text.value_or(visuals.foreground.color);
  ImGui::PushStyleColor(ImGuiCol_Text, caption.vec4());
  // Centred both ways and clipped to the unexpanded box.
  ImGui::RenderTextClipped(bb.Min + style.FramePadding, bb.Max - style.FramePadding, label, nullptr, &text,
                           ImVec2(0.5f, 0.5f), &bb);
  ImGui::PopStyleColor();
  ImGui::PopFont();
  return pressed;
}

void label(std::string_view text, float size, Color color, fonts::Face face) {
  ImGui::PushFont(sized_font(face, size));
  ImGui::PushStyleColor(ImGuiCol_Text, color.vec4());
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

// Two passes over the UTF-8 text: the first sums glyph advances to reserve the item's exact width,
// and the second draws each glyph with the extra spacing. Spacing goes only between letters, so
// three letters of advance 7 with spacing 2 take 7·3 + 2·2 = 25 pixels.
void spaced_label(std::string_view text, float size, Color color, float letter_spacing) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return;
  ImFont* font = sized_font(fonts::Face::Proportional, size);
  const float spacing = pt(letter_spacing);
  const char* begin = text.data();
  const char* end = begin + text.size();
  float width = 0.0f;
  int letters = 0;
  for (const char* s = begin; s < end;) {
    unsigned int c = 0;
    // Advances by the length of one UTF-8 sequence, not by one byte.
    s += ImTextCharFromUtf8(&c, s, end);
    width += font->GetCharAdvance(static_cast<ImWchar>(c));
    ++letters;
  }
  if (letters > 1) width += spacing * static_cast<float>(letters - 1);
  const ImVec2 pos = window->DC.CursorPos;
  const ImVec2 item(width, font->FontSize);
  ImGui::ItemSize(item, 0.0f);
  // A clipped label is laid out but not drawn.
  if (!ImGui::ItemAdd(ImRect(pos, pos + item), 0)) return;
  float x = pos.x;
  for (const char* s = begin; s < end;) {
    unsigned int c = 0;
    s += ImTextCharFromUtf8(&c, s, end);
    font->RenderChar(window->DrawList, font->FontSize, ImVec2(x, pos.y), color.u32(), static_cast<ImWchar>(c));
    x += font->GetCharAdvance(static_cast<ImWchar>(c)) + spacing;
  }
}

void wrapped_label(std::string_view text, float size, Color color) {
  ImGui::PushFont(sized_font(fonts::Face::Proportional, size));
  ImGui::PushStyleColor(ImGuiCol_Text, color.vec4());
  // A wrap position of 0 wraps at the right edge of the window's content region.
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

// An unselected item is a plain Selectable. A selected one uses the selection colours in every
// header state and gets an outline.
bool selectable(const char* label, bool selected, ImVec2 size) {
  if (!selected) return ImGui::Selectable(label, false, 0, size);
  // The selection wins over the hovered and pressed looks, so the selected item always
  // reads as selected.
  for (const ImGuiCol slot : {ImGuiCol_Header, ImGuiCol_HeaderHovered, ImGuiCol_HeaderActive}) {
    ImGui::PushStyleColor(slot, selection_fill.vec4());
  }
  ImGui::PushStyleColor(ImGuiCol_Text, selection_text.vec4());
  const bool clicked = ImGui::Selectable(label, true, 0, size);
  // Three header colours and the text colour.
  ImGui::PopStyleColor(4);
  if (ImGui::IsItemVisible()) {
    const ImVec4 outline = ImGui::GetStyleColorVec4(ImGuiCol_Text);  // carries the disabled fade
    ImVec4 colour = selection_outline.color.vec4();
    // Takes the outline's alpha down with the text's, so a disabled selection fades as a whole.
    colour.w *= outline.w;
    ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                                        ImGui::ColorConvertFloat4ToU32(colour), 0.0f, 0,
                                        pt(selection_outline.width));
  }
  return clicked;
}

// In pixels: the tooltip width in points, narrowed to the client width less two window margins; it
// never goes below 1, even in a client narrower than the margins.
float tooltip_wrap(float client_width) {
  return std::max(1.0f, std::min(pt(theme::tooltip_wrap_width), client_width - 2.0f * pt(theme::window_margin)));
}

// Places the tooltip 24 points below the pointer. When that overflows the bottom, it goes 8 points
// above the pointer if that fits, else against the bottom edge. Taking a point as one pixel, a
// pointer at y = 400 with a 100-tall tip and bottom 480 gives 292.
ImVec2 tooltip_position(ImVec2 pointer, ImVec2 size, ImVec2 client_min, ImVec2 client_max) {
  // Clear of the pointer's arrow below it, a little gap above it.
  const float below = pointer.y + pt(24.0f);
  const float above = pointer.y - pt(8.0f) - size.y;
  float y = below;
  if (below + size.y > client_max.y) y = above >= client_min.y ? above : client_max.y - size.y;
  const float x = std::min(pointer.x, client_max.x - size.x);
  // The top-left clamp comes last, so a tip larger than the client keeps its top-left corner in
  // view.
  return ImVec2(std::max(x, client_min.x), std::max(y, client_min.y));
}

// Sizes and places the tooltip before it begins, so it stays inside the client area instead of
// following ImGui's own placement; it replaces any tooltip already begun this frame.
void hover_text(std::string_view text, ImGuiHoveredFlags flags) {
  if (!ImGui::IsItemHovered(flags)) return;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const float wrap = tooltip_wrap(viewport->Size.x);
  const ImVec2 padding = ImGui::GetStyle().WindowPadding;
  const ImVec2 text_size = ImGui::CalcTextSize(text.data(), text.data() + text.size(), false, wrap);
  // Rounded up so the window is never narrower than the measured text.
  const ImVec2 size(std::ceil(text_size.x) + padding.x * 2.0f, std::ceil(text_size.y) + padding.y * 2.0f);
  ImGui::SetNextWindowPos(
      tooltip_position(ImGui::GetIO().MousePos, size, viewport->Pos, viewport->Pos + viewport->Size));
  ImGui::SetNextWindowSize(size);
  if (!ImGui::BeginTooltipEx(ImGuiTooltipFlags_OverridePrevious, ImGuiWindowFlags_NoScrollbar)) return;
  // Wraps at the same width the text was measured with.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

// Moves the cursor by a gap in points without submitting an item.
void space(float points) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + pt(points)); }
void space_across(float points) { ImGui::SetCursorPosX(ImGui::GetCursorPosX() + pt(points)); }

// A full-width item of `separator_height` with a line through its middle in the NonInteractive
// outline stroke.
void separator() {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return;
  const ImVec2 pos = window->DC.CursorPos;
  const float width = ImGui::GetContentRegionAvail().x;
  const ImVec2 item(width, pt(theme::separator_height));
  ImGui::ItemSize(item, 0.0f);
  if (!ImGui::ItemAdd(ImRect(pos, pos + item), 0)) return;
  const float y = pos.y + item.y * 0.5f;
  const Stroke line = widget_visuals(WidgetState::NonInteractive).outline;
  window->DrawList->AddLine(ImVec2(pos.x, y), ImVec2(pos.x + width, y), line.color.u32(), pt(line.width));
}

// Records where the row starts; the height is converted to pixels here.
Row::Row(float height_points) : height_(pt(height_points)) {
  const ImVec2 cursor = ImGui::GetCursorScreenPos();
  top_ = cursor.y;
  left_ = cursor.x;
}

// `item_height` is in pixels. The item is centred vertically, and every item after the first stays
// on the same line, one item spacing apart. In a 40-pixel row, a 24-pixel item sits 8 pixels down;
// a 50-pixel item sits at the top and pushes `end` lower.
void Row::item(float item_height) {
  if (!first_) ImGui::SameLine(0.0f, ImGui::GetStyle().ItemSpacing.x);
  first_ = false;
  tallest_ = std::max(tallest_, item_height);
  const float offset = std::max(0.0f, (height_ - item_height) * 0.5f);
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, top_ + offset));
}

// The font's pixel size serves as the text's height.
void Row::text_item(float font_size_points) { item(sized_font(fonts::Face::Proportional, font_size_points)->FontSize); }

// The next line starts at the row's left edge, below the taller of the row and its tallest item,
// plus the item spacing.
void Row::end() {
  ImGui::SetCursorScreenPos(ImVec2(left_, top_ + std::max(height_, tallest_) + ImGui::GetStyle().ItemSpacing.y));
}

}  // namespace veltrane::app
