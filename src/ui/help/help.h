#pragma once
// The Help button of the top bar and the text of the Help window.
#include <imgui.h>

#include <span>
#include <string_view>

namespace veltrane::ui::help {

struct HelpItem {
  bool heading;
  std::string_view text;
};

// The help text, top to bottom: five headings and twelve paragraphs.
std::span<const HelpItem> help_text();

// The "Help" button; a click inverts `help_open`.
void help_toggle(ImGuiContext& context, bool& help_open);
// The button's width in pixels, for a layout that places it from the right.
float help_toggle_width();

// The Help window's body: the whole text in a vertical scroll area, paragraphs wrapped.
void help_contents(ImGuiContext& context);

// 8 points of space, the heading at 12 in `accent`, 2 points of space.
void help_heading(ImGuiContext& context, std::string_view text);

}  // namespace veltrane::ui::help
