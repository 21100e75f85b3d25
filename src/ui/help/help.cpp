/*
 * Holds the help window's text as one fixed table of headings and paragraphs and draws it, along
 * with the top bar's Help button. The button's width is measured from the same caption and text
 * size the button is drawn with, so a layout that places the button from the right reserves
 * exactly the space it takes. help_contents walks the table in order: heading entries go through
 * help_heading, and every other entry is drawn as a wrapped paragraph.
 */
#include "ui/help/help.h"

#include <imgui_internal.h>

#include <algorithm>

#include "app/theme.h"
#include "ui/shell/points.h"

namespace veltrane::ui::help {
namespace {

using app::palette::accent;
using app::palette::text_light;

// Used both to draw the button's caption and to measure it in help_toggle_width; if the two sizes
// differed, the reserved width would not match the drawn button.
constexpr float toggle_caption_size = 11.0f;
constexpr float text_size = 12.0f;
constexpr float heading_space_above = 8.0f;
constexpr float heading_space_below = 2.0f;
constexpr const char* toggle_label = "Help";

// The order of entries is the order on screen. The array has static storage, so the span that
// help_text returns stays valid for the whole run.
constexpr HelpItem items[] = {
    {true, "What this does"},
    {false,
     "It tracks your head with your webcam and feeds the motion to Star Citizen as a TrackIR device, so turning or "
     "leaning your head moves your in-game view."},
    {true, "First-time setup"},
    {false, "1. In Star Citizen: Options > Comms, FOIP & Head Tracking, set Head Tracking to TrackIR."},
    {false, "2. Sit in your normal position, facing the screen."},
    {false, "3. Start tracking, then calibrate from Settings > Recalibrate."},
    {true, "Calibrating"},
    {false,
     "Start tracking first, then click Recalibrate in Settings. An overlay shows dots at the center and the corners. "
     "Look at each one by turning your whole head, not just your eyes. Tilt your chin up fully for the top dots; that "
     "is the motion most people under-do."},
    {false,
     "If looking up barely moves the view, the webcam is mounted too high to see the motion. Tilt the camera down a "
     "few degrees and recalibrate."},
    {true, "Settings"},
    {false,
     "Yaw / Pitch / Roll scale: left-right, up-down, and tilt sensitivity. Higher moves the view further for the same "
     "head motion."},
    {false, "Dead zone: ignores small movement near center so the view does not drift while you sit still."},
    {false, "Smoothing: higher is steadier but adds slight lag; lower is snappier but shakier."},
    {false,
     "Channel shaping: optional. Locks movement to one direction at a time for steady straight pans. Leave it off for "
     "free diagonal movement into the corners."},
    {true, "Tips"},
    {false, "Even, front lighting on your face helps tracking. Avoid a bright window directly behind you."},
    {false, "Recenter in-game or recalibrate if your view drifts off-center."},
};

// Everything except the caption size is left at the look's defaults.
app::ButtonLook toggle_look() {
  app::ButtonLook look;
  look.text_size = toggle_caption_size;
  return look;
}

}  // namespace

std::span<const HelpItem> help_text() { return items; }

// The width is the caption's width plus frame padding on both sides, but never less than the
// theme's interactive width in pixels. For example, a 30-pixel caption with 4-pixel padding gives
// 38, and the theme minimum wins if it is wider.
float help_toggle_width() {
  const float text = app::text_width(toggle_label, toggle_caption_size);
  return std::max(text + ImGui::GetStyle().FramePadding.x * 2.0f, shell::pt(app::theme::interactive_width));
}

// The context is not used. Because the flag is inverted, a second click restores its earlier
// value.
void help_toggle(ImGuiContext&, bool& help_open) {
  if (app::button(toggle_label, toggle_look())) help_open = !help_open;
}

void help_heading(ImGuiContext&, std::string_view text) {
  app::space(heading_space_above);
  app::label(text, text_size, accent);
  app::space(heading_space_below);
}

// A size of zero makes the child fill the rest of the parent's content region.
void help_contents(ImGuiContext& context) {
  // Vertical scrolling only: the paragraphs wrap to the width.
  ImGui::BeginChild("##help_text", ImVec2(0.0f, 0.0f), ImGuiChildFlags_None, ImGuiWindowFlags_None);
  for (const HelpItem& item : items) {
    if (item.heading) help_heading(context, item.text);
    else app::wrapped_label(item.text, text_size, text_light);
  }
  // In Dear ImGui, EndChild must pair with BeginChild whatever BeginChild returned.
  ImGui::EndChild();
}

}  // namespace veltrane::ui::help
