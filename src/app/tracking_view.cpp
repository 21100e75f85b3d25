/*
 * Draws the window's central panel each frame as immediate-mode widgets: `central_panel` shows the
 * settings heading and scroll area or the tracking view, depending on `app.tab`. The tracking view
 * takes its state from `app.status` into local copies, then stacks cards top to bottom: the title,
 * START/STOP with its state dot, any last error, and then either the live pose (frame rate, angle
 * table, yaw bar) or a waiting line or setup hint. Sizes are kept in points and turned into pixels
 * with `pt`. Custom drawings go on the window draw list over rectangles reserved with `hover_area`
 * or `Dummy`, so layout continues below them. Starting tracking hands a copy of the settings to a
 * detached session thread; stopping only clears the running flag.
 */
#include "app/tracking_view.h"

#include <fmt/format.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "app/theme.h"
#include "ui/shell/points.h"
#include "ui/tab_settings/tab_settings.h"

namespace veltrane::app {
namespace {

using fonts::Face;
using ui::shell::pt;
namespace p = palette;

constexpr float heading_size = 13.0f;
constexpr float heading_letter_spacing = 2.0f;
constexpr float button_caption_size = 13.0f;
constexpr float state_caption_size = 11.0f;
constexpr float setup_title_size = 10.0f;
constexpr float setup_line1_size = 12.0f;
constexpr float setup_line2_size = 11.0f;
constexpr float small_size = 10.0f;
constexpr float row_name_size = 11.0f;
constexpr float value_size = 13.0f;

constexpr float logo_size = 28.0f;
constexpr int ring_chords = 24;
constexpr float ring_radius = 0.72f;          // of the half width
constexpr float ring_gap = 0.35f;             // radians around each axis direction
constexpr float crosshair_inner = 0.3f;
constexpr float crosshair_outer = 0.65f;
constexpr float logo_stroke = 1.5f;
constexpr float logo_dot_radius = 1.5f;

constexpr ImVec2 start_stop_least{180.0f, 34.0f};
constexpr float start_stop_rounding = 4.0f;
constexpr float state_dot_size = 8.0f;
constexpr float state_dot_gap = 12.0f;

constexpr float setup_margin = 14.0f;
constexpr float setup_rounding = 6.0f;

constexpr ImVec2 grid_spacing{32.0f, 6.0f};

constexpr ImVec2 yaw_bar_size{420.0f, 10.0f};
constexpr float yaw_bar_rounding = 3.0f;
constexpr ImVec2 yaw_marker_size{3.0f, 12.0f};
constexpr float yaw_marker_rounding = 1.5f;
constexpr float yaw_full_scale = 90.0f;       // degrees at the bar's ends

constexpr float channel_full_scale = 90.0f;

constexpr const char* start_stop_hint = "Start or stop head tracking with your current settings.";

// The font size the sized face reports, used by `pose_table` to find each row's height and centre
// its cells.
float text_height(float size) { return sized_font(Face::Proportional, size)->FontSize; }

// An area of exactly this size that senses hovering only; its rectangle.
ImRect hover_area(ImVec2 size_points, const char* id) {
  // Reserving the size moves the layout cursor past the area, and adding an item with an id lets a
  // following `hover_text` see it hovered. `NoNav` keeps the area out of keyboard navigation. The
  // caller draws into the returned rectangle.
  const ImVec2 size = pt(size_points);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const ImRect bb(pos, pos + size);
  ImGui::ItemSize(size, 0.0f);
  ImGui::ItemAdd(bb, ImGui::GetID(id), nullptr, ImGuiItemFlags_NoNav);
  return bb;
}

void settings_tab(ImGuiContext& context, App& app) {
  space(4.0f);
  spaced_label("SETTINGS", heading_size, p::accent, heading_letter_spacing);
  space(8.0f);
  separator();
  space(12.0f);
  // Fills the rest of the panel both ways, whatever the content; scrolls vertically.
  ImGui::BeginChild("##settings_scroll", ImVec2(0.0f, 0.0f), ImGuiChildFlags_None, ImGuiWindowFlags_None);
  ui::tab_settings::show_settings_tab(context, app);
  ImGui::EndChild();
}

void setup_box() {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const ImVec2 margin = pt(ImVec2(setup_margin, setup_margin));
  // The frame is drawn under its content once the content's size is known.
  draw->ChannelsSplit(2);
  draw->ChannelsSetCurrent(1);
  ImGui::SetCursorScreenPos(start + margin);
  ImGui::BeginGroup();
  label("STAR CITIZEN SETUP", setup_title_size, p::accent);
  space(6.0f);
  label("Options  >  Comms, FOIP & Head Tracking", setup_line1_size, p::text_light);
  space(2.0f);
  label("Set Head Tracking to  TrackIR", setup_line2_size, p::text_muted);
  ImGui::EndGroup();
  // The group's bottom-right corner plus the margin closes the box on the right and below.
  const ImVec2 end = ImGui::GetItemRectMax() + margin;
  draw->ChannelsSetCurrent(0);
  draw->AddRectFilled(start, end, p::card_fill.u32(), pt(setup_rounding));
  draw->AddRect(start, end, p::border.u32(), pt(setup_rounding), 0, pt(1.0f));
  draw->ChannelsMerge();
  // The text was placed by moving the cursor, so the whole box, margins included, is reserved here
  // and the next item goes below it.
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy(end - start);
}

void tracking_tab(ImGuiContext& context, App& app) {
  // Three short holds of the status mutex; the frame decides everything from the copies.
  const bool running = app.status->running();
  const std::optional<std::string> last_error = app.status->last_error();

  space(4.0f);
  title_card(context);
  space(8.0f);
  separator();
  space(10.0f);

  // `running` was copied before the button is drawn, so a click this frame changes the dot and
  // caption only from the next frame on.
  start_stop_card(context, running, app);

  if (last_error) {
    space(6.0f);
    error_card(context, *last_error);
  }

  space(16.0f);
  // The pose is read after the button. No pose means no camera frame has arrived yet, whether or
  // not a session is running.
  const auto pose = app.status->pose();
  if (pose) {
    fps_card(context, pose->fps);
    space(8.0f);
    pose_table(context, {pose->yaw, pose->pitch, pose->roll, pose->out_yaw, pose->out_pitch, pose->out_roll});
    space(16.0f);
    label("YAW", small_size, p::text_muted);
    space(4.0f);
    yaw_bar(context, pose->out_yaw);
  } else {
    space(8.0f);
    // Running without a pose means a session waiting for its first frame. Idle shows the game's
    // setup hint instead.
    if (running) label("Waiting for camera frame...", fonts::body_size, p::text_muted);
    else setup_box();
  }
}

}  // namespace

void central_panel(ImGuiContext& context, App& app) {
  if (app.tab == Tab::Settings) settings_tab(context, app);
  else tracking_tab(context, app);
}

// Chord i spans angles 2πi/24 to 2π(i+1)/24, each about 0.262 rad wide. A chord is left out where
// its midpoint lies within 0.35 rad of 0, π/2, π, 3π/2 or 2π. For example, chord 0 (mid 0.131) is
// a gap, chord 1 (mid 0.393) is drawn, and chord 23 (mid 6.152) is a gap through the 2π direction.
// This leaves two gaps per axis, 8 in all, so 16 chords are drawn. The `n < drawn.size()` test
// keeps the array from overflowing.
std::array<int, 16> logo_chords() {
  std::array<int, 16> drawn{};
  std::size_t n = 0;
  for (int i = 0; i < ring_chords; ++i) {
    const float a0 = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / ring_chords;
    const float a1 = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i + 1) / ring_chords;
    const float mid = (a0 + a1) * 0.5f;
    bool gap = false;
    for (int axis = 0; axis <= 4; ++axis) {
      const float direction = static_cast<float>(axis) * std::numbers::pi_v<float> * 0.5f;
      if (std::fabs(mid - direction) <= ring_gap) gap = true;
    }
    if (!gap && n < drawn.size()) drawn[n++] = i;
  }
  return drawn;
}

void title_card(ImGuiContext&) {
  Row row;
  row.item(pt(logo_size));
  const ImRect area = hover_area(ImVec2(logo_size, logo_size), "##logo");
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 c = area.GetCenter();
  // `h` is the half width in pixels; ring, cross-hair and dot all scale from it.
  const float h = area.GetWidth() * 0.5f;
  const float r = ring_radius * h;
  const ImU32 colour = p::accent.u32();
  const float stroke = pt(logo_stroke);
  for (const int i : logo_chords()) {
    const float a0 = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / ring_chords;
    const float a1 = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i + 1) / ring_chords;
    draw->AddLine(c + ImVec2(r * std::cos(a0), r * std::sin(a0)), c + ImVec2(r * std::cos(a1), r * std::sin(a1)),
                  colour, stroke);
  }
  // The cross-hair arms run from 0.3h to 0.65h, ending short of the ring at 0.72h and pointing
  // into its gaps.
  const float inner = crosshair_inner * h;
  const float outer = crosshair_outer * h;
  draw->AddLine(ImVec2(c.x, c.y - inner), ImVec2(c.x, c.y - outer), colour, stroke);
  draw->AddLine(ImVec2(c.x, c.y + inner), ImVec2(c.x, c.y + outer), colour, stroke);
  draw->AddLine(ImVec2(c.x - inner, c.y), ImVec2(c.x - outer, c.y), colour, stroke);
  draw->AddLine(ImVec2(c.x + inner, c.y), ImVec2(c.x + outer, c.y), colour, stroke);
  draw->AddCircleFilled(c, pt(logo_dot_radius), colour);

  // The heading is centred as a text item of its size, then placed 8 points past the usual item
  // spacing.
  row.text_item(heading_size);
  space_across(8.0f);
  spaced_label("HEAD TRACKING", heading_size, p::accent, heading_letter_spacing);
  row.end();
}

// The settings are copied by value, so later edits in the window do not reach a running session.
// `status` and `output` are the handles shared with the window. The channel full scale is fixed at
// 90, and the spike clamp is always on.
SessionParams session_params(const App& app) {
  const TrackingSettings& s = app.settings;
  return SessionParams{
      .status = app.status,
      .output = app.output,
      .camera_index = s.camera_index,
      .cpu_only = s.cpu_only,
      .yaw_scale = s.yaw_scale,
      .pitch_scale = s.pitch_scale,
      .roll_scale = s.roll_scale,
      .dead_zone = s.dead_zone,
      .smoothing = s.smoothing,
      .wink = app.wink,
      // Every change in the window is saved at once, so the file's stamp now goes with
      // this copy; the session's wink worker reloads a save made after it.
      .wink_stamp = wink::wink_config_stamp(),
      .spike_clamp = true,
      .shaping =
          {
              .arms = s.arms,
              .lanes = s.lanes,
              .center_dead_zone = s.center_dead_zone,
              .lane_grab = s.lane_grab,
              .full_scale = channel_full_scale,
              .shaping_enabled = s.shaping_enabled,
              .emphasize_hv = s.emphasize_hv,
          },
  };
}

void start_stop_card(ImGuiContext&, bool running, App& app) {
  // The row is 34 points high, the button's least height, so the dot and caption are centred
  // against the taller button.
  Row row(start_stop_least.y);
  row.item(pt(start_stop_least.y));
  ButtonLook look;
  look.fill = running ? p::status_red : p::status_green;
  look.text = p::black;
  look.text_size = button_caption_size;
  look.rounding = start_stop_rounding;
  look.min_size = start_stop_least;
  // With "###", the id comes only from "start_stop", so both captions are one widget across the
  // change.
  const bool clicked = button(running ? "STOP###start_stop" : "START TRACKING###start_stop", look);
  // Attached to the button just added, since `hover_text` works on the last item.
  hover_text(start_stop_hint, ImGuiHoveredFlags_ForTooltip);
  if (clicked) {
    if (running) {
      // Only the flag: the session ends itself at its next stop test.
      app.status->set_running(false);
    } else {
      // The session is marked begun before the thread starts, so this frame's click already counts
      // as a start. The lambda is mutable so the copied params can be moved into the session
      // thread's call.
      app.status->begin_session();
      auto body = [thread = app.dependencies.session_thread, params = session_params(app)]() mutable {
        thread(std::move(params));
      };
      // A refused thread would leave ACTIVE showing with nothing running.
      if (const auto started = app.dependencies.start_detached(std::move(body)); !started) {
        app.status->fail("start tracking thread: " + started.error());
      }
    }
  }

  row.item(pt(state_dot_size));
  space_across(state_dot_gap);
  const ImRect dot = hover_area(ImVec2(state_dot_size, state_dot_size), "##state_dot");
  ImGui::GetWindowDrawList()->AddCircleFilled(dot.GetCenter(), pt(state_dot_size * 0.5f),
                                              (running ? p::status_green : p::text_muted).u32());
  row.text_item(state_caption_size);
  label(running ? "ACTIVE" : "IDLE", state_caption_size, running ? p::status_green : p::text_muted);
  row.end();
}

void error_card(ImGuiContext&, std::string_view error) {
  Row row;
  row.text_item(fonts::body_size);
  label("!", fonts::body_size, p::status_red);
  row.text_item(fonts::body_size);
  label(error, fonts::body_size, p::status_red);
  row.end();
}

void fps_card(ImGuiContext&, float fps) {
  Row row;
  row.text_item(small_size);
  label("FPS", small_size, p::text_muted);
  row.text_item(small_size);
  // The frame rate is rounded to a whole number and drawn in the monospace face.
  label(fmt::format("{:.0f}", fps), small_size, p::accent, Face::Monospace);
  row.end();
}

// For example, 12.34 gives "+12.3d" and -0.04 gives "-0.0d".
std::string format_angle(float degrees) { return fmt::format("{:+.1f}d", degrees); }

void pose_table(ImGuiContext&, const PoseAngles& a) {
  struct Cell {
    std::string text;
    float size;
    Color color;
    Face face;
  };
  auto header = [](const char* text) { return Cell{text, small_size, p::text_muted, Face::Proportional}; };
  auto name = [](const char* text) { return Cell{text, row_name_size, p::text_muted, Face::Monospace}; };
  auto raw = [](float v) { return Cell{format_angle(v), value_size, p::text_light, Face::Monospace}; };
  auto out = [](float v) { return Cell{format_angle(v), value_size, p::accent, Face::Monospace}; };
  const std::array<std::array<Cell, 3>, 4> rows{{
      {header("AXIS"), header("RAW"), header("OUT")},
      {name("YAW"), raw(a.yaw), out(a.out_yaw)},
      {name("PITCH"), raw(a.pitch), out(a.out_pitch)},
      {name("ROLL"), raw(a.roll), out(a.out_roll)},
  }};
  // Each column is as wide as its widest cell across all four rows, header included.
  std::array<float, 3> widths{};
  for (const auto& cells : rows) {
    for (std::size_t col = 0; col < cells.size(); ++col) {
      widths[col] = std::max(widths[col], text_width(cells[col].text, cells[col].size, cells[col].face));
    }
  }
  const ImVec2 spacing = pt(grid_spacing);
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  float y = origin.y;
  // Only the two gaps between the three columns count; there is no trailing gap.
  float total_width = widths[0] + widths[1] + widths[2] + spacing.x * 2.0f;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    float height = 0.0f;
    for (const Cell& cell : rows[r]) height = std::max(height, text_height(cell.size));
    float x = origin.x;
    for (std::size_t col = 0; col < rows[r].size(); ++col) {
      const Cell& cell = rows[r][col];
      // Each cell is centred vertically within its row's tallest font.
      ImGui::SetCursorScreenPos(ImVec2(x, y + (height - text_height(cell.size)) * 0.5f));
      label(cell.text, cell.size, cell.color, cell.face);
      x += widths[col] + spacing.x;
    }
    // Row spacing is added only between rows, not after the last.
    y += height + (r + 1 < rows.size() ? spacing.y : 0.0f);
  }
  // The cells were placed by moving the cursor, so the table's full area is reserved here for the
  // layout after it.
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(ImVec2(total_width, y - origin.y));
}

float yaw_marker_offset(float out_yaw) {
  // The yaw is clamped to ±90 degrees and mapped onto half the bar's 420 points. For example, 45
  // gives +105 points, while 120 clamps to +210, the bar's right end.
  return std::clamp(out_yaw / yaw_full_scale, -1.0f, 1.0f) * (yaw_bar_size.x * 0.5f);
}

void yaw_bar(ImGuiContext&, float out_yaw) {
  const ImRect bar = hover_area(yaw_bar_size, "##yaw_bar");
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(bar.Min, bar.Max, p::card_fill.u32(), pt(yaw_bar_rounding));
  draw->AddRect(bar.Min, bar.Max, p::border.u32(), pt(yaw_bar_rounding), 0, pt(1.0f));
  const ImVec2 c = bar.GetCenter();
  // A 1-point centre tick marks zero yaw.
  draw->AddLine(ImVec2(c.x, bar.Min.y), ImVec2(c.x, bar.Max.y), p::border.u32(), pt(1.0f));
  // The offset is in points and is converted to pixels before being added to the bar's pixel
  // centre.
  const ImVec2 marker_centre(c.x + pt(yaw_marker_offset(out_yaw)), c.y);
  const ImVec2 half = pt(yaw_marker_size) * 0.5f;
  draw->AddRectFilled(marker_centre - half, marker_centre + half, p::accent.u32(), pt(yaw_marker_rounding));
}

}  // namespace veltrane::app
