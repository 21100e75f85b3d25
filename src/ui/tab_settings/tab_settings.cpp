/*
 * Draws the Settings tab each frame as immediate-mode controls: a tracking grid, a channel-shaping
 * grid greyed while shaping is off, a calibration button, and the wink section. Tracking and
 * shaping edits are written straight into the settings record passed in. Wink edits are gathered
 * into one flag and saved once at the end of the wink section. The key rows hold no state between
 * frames: they are rebuilt from wink.keys each frame and written back through rebuild_keys only
 * when a pick differs. Every slider value passes through snap_to_row, whether dragged or typed.
 */
#include "ui/tab_settings/tab_settings.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "app/palette.h"
#include "app/theme.h"
#include "ui/fonts/fonts.h"
#include "ui/shell/points.h"
#include "ui/tab_settings/setting_values.h"

namespace veltrane::ui::tab_settings {
namespace {

namespace palette = app::palette;
using shell::pt;

constexpr float SECTION_HEADING_SIZE = 12.0f;
constexpr float SECTION_HEADING_LETTER_SPACING = 2.0f;
constexpr float ROW_LABEL_SIZE = 12.0f;
constexpr float BINDING_TEXT_SIZE = 13.0f;
// The spacings and widths here are in points and go through pt where they are used.
constexpr ImVec2 SETTINGS_GRID_SPACING{24.0f, 10.0f};
constexpr ImVec2 KEY_GRID_SPACING{24.0f, 8.0f};
constexpr float VALUE_FIELD_WIDTH = 56.0f;
// The toolkit gives a drop-down in a grid column that fits its content no width of its
// own: wide enough for the longest key name.
constexpr float KEY_COMBO_WIDTH = 140.0f;
constexpr float CAPTION_GAP = 8.0f;

constexpr std::string_view SHAPING_CHECKBOX = "Enable channel shaping";
constexpr std::string_view SHAPING_HOVER =
    "Optional. Locks movement to one direction at a time for steady straight pans. Leave off for free diagonal "
    "movement into the corners.";
constexpr std::string_view EMPHASIZE_LABEL = "Emphasize H/V";
constexpr std::string_view EMPHASIZE_HOVER =
    "Snaps near-horizontal and near-vertical movement to pure left/right or up/down.";
constexpr std::string_view RECALIBRATE_BUTTON = "Recalibrate";
constexpr std::string_view RECALIBRATE_HOVER =
    "Opens the dot overlay to remap your head range. Tracking must be running first.";
constexpr std::string_view RECALIBRATE_NOTE =
    "Tracking must be running. Opens the dot overlay; tilt your head fully to each dot, especially up.";
constexpr std::string_view WINK_CHECKBOX = "Enable wink action";
constexpr std::string_view WINK_HOVER = "Turn the one-eye wink action on or off.";
constexpr std::string_view FOOTER_NOTE = "Changes take effect on the next Start (and on the next --start launch).";

// The member pointer lets one loop draw each gate's check box against its own bool in WinkConfig.
struct GateRow {
  std::string_view caption;
  bool wink::WinkConfig::*field;
  std::string_view hover;
};
constexpr std::array<GateRow, 3> GATE_ROWS{{
    {"Only while aiming (right mouse held)", &wink::WinkConfig::require_ads,
     "Only send the keys while the right mouse button (aim down sights) is held."},
    {"Treat aiming as a toggle", &wink::WinkConfig::ads_toggle,
     "Treat aiming as a toggle (one right-click engages, the next releases) instead of a hold."},
    {"Only when Star Citizen is focused", &wink::WinkConfig::require_focus,
     "Only send the keys while Star Citizen is the active window. Prevents the wink from typing into your desktop "
     "or other apps when you alt-tab out or exit the game."},
}};

// The toolkit takes zero-terminated texts; the texts here are literals, whose views end
// where the literal's terminator stands.
const char* c_text(std::string_view literal) { return literal.data(); }
// The toolkit shows nothing of a label after "##" and uses the rest as the control's identity. The
// suffix keeps the value field's identity apart from its rail's.
std::string hidden_label(std::string_view name, std::string_view suffix = {}) {
  std::string label = "##";
  label += name;
  label += suffix;
  return label;
}

void hover_text(std::string_view hover) { app::hover_text(hover); }

void separator_block() {
  app::space(14.0f);
  app::separator();
  app::space(10.0f);
}

void section_heading(std::string_view text) {
  app::spaced_label(text, SECTION_HEADING_SIZE, palette::accent, SECTION_HEADING_LETTER_SPACING);
}

void note(std::string_view text) { app::wrapped_label(text, fonts::body_size, palette::text_muted); }

// Returns true only in the frame the box is clicked. The outline and hover text attach to the
// check box, the last item drawn.
bool checkbox(std::string_view caption, bool& value, std::string_view hover) {
  const bool changed = ImGui::Checkbox(c_text(caption), &value);
  app::draw_state_outline();
  hover_text(hover);
  return changed;
}

// A grid row's control: a 200-point rail, an editable value field and the text right
// of it, each carrying the row's hover text. The value moves on the row's steps.
bool slider(const SliderRow& row, double& value) {
  bool changed = false;
  // The rail drags a copy, so `value` changes only to a snapped step.
  double dragged = value;
  ImGui::SetNextItemWidth(pt(app::theme::slider_width));
  // No text on the rail (the value field shows it), and no rounding to a format: the
  // steps are the row's own.
  if (ImGui::SliderScalar(hidden_label(row.label).c_str(), ImGuiDataType_Double, &dragged, &row.min, &row.max, "",
                          ImGuiSliderFlags_NoRoundToFormat)) {
    const double snapped = snap_to_row(dragged, row);
    // A drag that stays within one step counts as no change. Dead zone at 7.5 dragged to 7.6 snaps
    // back to 7.5.
    changed = snapped != value;
    value = snapped;
  }
  app::draw_state_outline();
  hover_text(row.hover);

  ImGui::SameLine();
  // The field's text is rebuilt from the value each frame. Copying at most 31 characters leaves
  // the last byte zero as the terminator.
  std::array<char, 32> field{};
  const std::string shown = value_text(row, value);
  shown.copy(field.data(), field.size() - 1);
  ImGui::SetNextItemWidth(pt(VALUE_FIELD_WIDTH));
  if (ImGui::InputText(hidden_label(row.label, " value").c_str(), field.data(), field.size())) {
    // A half-typed entry such as "-" or an empty field parses to nothing and leaves the value
    // alone.
    if (const auto typed = parse_value_text(row, field.data())) {
      const double snapped = snap_to_row(*typed, row);
      // Keeps a change already made by the rail in this frame.
      changed = changed || snapped != value;
      value = snapped;
    }
  }
  app::draw_state_outline();
  hover_text(row.hover);

  // The smoothing row and the percent and whole-number rows have no suffix, so nothing is drawn
  // after their field.
  if (!row.suffix.empty()) {
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(row.suffix.data(), row.suffix.data() + row.suffix.size());
    hover_text(row.hover);
  }
  return changed;
}

void float_slider(const SliderRow& row, float& field) {
  double value = field;
  // The field is written only on a change, so an untouched setting keeps its stored float bits
  // exactly.
  if (slider(row, value)) field = static_cast<float>(value);
}

void whole_slider(const SliderRow& row, std::uint32_t& field) {
  double value = field;
  // The snapped values are whole numbers (arms 8 to 64 in steps of 8, lanes 1 to 5), so the cast
  // drops nothing.
  if (slider(row, value)) field = static_cast<std::uint32_t>(value);
}

void grid_row_label(std::string_view label, std::string_view hover) {
  // The label goes in column 0, and the cursor is left in column 1 for the control the caller
  // draws next.
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  setting_label(label, hover);
  ImGui::TableSetColumnIndex(1);
}

// A two-column grid with the given gaps (points) between columns and rows; the columns
// fit their content. False when the toolkit skips it (the body is then not drawn).
bool begin_grid(const char* id, ImVec2 spacing) {
  // Each cell gets half the gap on each side, so two neighbouring cells add up to the full gap.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, pt(spacing.x / 2.0f, spacing.y / 2.0f));
  const bool shown = ImGui::BeginTable(id, 2, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoPadOuterX);
  // When the table is shown, end_grid pops the style var. Popping here only on failure keeps each
  // push matched exactly once.
  if (!shown) ImGui::PopStyleVar();
  return shown;
}
void end_grid() {
  ImGui::EndTable();
  ImGui::PopStyleVar();
}

// A row's caption at size 12 in text_muted with its hover text, then a space of 8.
void row_caption(app::Row& row, std::string_view caption, std::string_view hover) {
  row.text_item(ROW_LABEL_SIZE);
  app::label(caption, ROW_LABEL_SIZE, palette::text_muted);
  hover_text(hover);
}
void caption_gap() { app::space_across(CAPTION_GAP); }

}  // namespace

void setting_label(std::string_view text, std::string_view hover) {
  // Moves the text down to the frame padding so the label lines up with the framed control beside
  // it.
  ImGui::AlignTextToFramePadding();
  app::label(text, ROW_LABEL_SIZE, palette::text_muted);
  hover_text(hover);
}

void tracking_settings_grid(app::TrackingSettings& settings) {
  grid_row_label(CAMERA_INDEX_LABEL, CAMERA_INDEX_HOVER);
  // Capping at 9 before the cast keeps a larger stored index in the drag's range and keeps it out
  // of int overflow.
  int camera = static_cast<int>(std::min<std::size_t>(settings.camera_index, CAMERA_INDEX_MAX));
  if (ImGui::DragInt(hidden_label(CAMERA_INDEX_LABEL).c_str(), &camera, 1.0f, 0, CAMERA_INDEX_MAX, "%d",
                     ImGuiSliderFlags_AlwaysClamp)) {
    // Clamped again, so only 0 to 9 can reach the settings.
    settings.camera_index = static_cast<std::size_t>(std::clamp(camera, 0, static_cast<int>(CAMERA_INDEX_MAX)));
  }
  app::draw_state_outline();
  hover_text(CAMERA_INDEX_HOVER);

  // Pairs each row with the settings field it edits, so one loop draws all five.
  const std::array<std::pair<const SliderRow*, float*>, 5> rows{{
      {&YAW_SCALE_ROW, &settings.yaw_scale},
      {&PITCH_SCALE_ROW, &settings.pitch_scale},
      {&ROLL_SCALE_ROW, &settings.roll_scale},
      {&DEAD_ZONE_ROW, &settings.dead_zone},
      {&SMOOTHING_ROW, &settings.smoothing},
  }};
  for (const auto& [row, field] : rows) {
    grid_row_label(row->label, row->hover);
    float_slider(*row, *field);
  }
}

void channel_shaping_grid(app::TrackingSettings& settings) {
  grid_row_label(ARMS_ROW.label, ARMS_ROW.hover);
  whole_slider(ARMS_ROW, settings.arms);
  grid_row_label(LANES_ROW.label, LANES_ROW.hover);
  whole_slider(LANES_ROW, settings.lanes);
  grid_row_label(CENTER_DEAD_ZONE_ROW.label, CENTER_DEAD_ZONE_ROW.hover);
  float_slider(CENTER_DEAD_ZONE_ROW, settings.center_dead_zone);
  grid_row_label(LANE_GRAB_ROW.label, LANE_GRAB_ROW.hover);
  float_slider(LANE_GRAB_ROW, settings.lane_grab);
  grid_row_label(EMPHASIZE_LABEL, EMPHASIZE_HOVER);
  // The grid's label column already shows the caption, so the check box's own label is hidden.
  checkbox(hidden_label(EMPHASIZE_LABEL).c_str(), settings.emphasize_hv, EMPHASIZE_HOVER);
}

void wink_binding_label(const wink::WinkConfig& wink) {
  app::Row row;
  row_caption(row, "Binding", KEYS_HOVER);
  row.text_item(BINDING_TEXT_SIZE);
  caption_gap();
  // Drawn before the picker, so a pick made this frame shows here from the next frame on.
  app::label(wink::keys_label(wink.keys), BINDING_TEXT_SIZE, palette::accent);
  row.end();
}

// Returns the entry clicked in the open list, or nothing; the current choice is highlighted. Row 0
// gets no "(none)" entry, so the first key can be changed but never emptied.
std::optional<std::int32_t> key_combo_list(std::size_t row, std::int32_t choice) {
  std::optional<std::int32_t> pick;
  // Only the optional rows can be emptied.
  if (row > 0 && app::selectable(c_text(NO_KEY_NAME), choice == NO_KEY)) pick = NO_KEY;
  for (std::size_t i = 0; i < wink::KEY_TABLE.size(); ++i) {
    const auto index = static_cast<std::int32_t>(i);
    if (app::selectable(c_text(wink::KEY_TABLE[i].key_name), index == choice)) pick = index;
  }
  return pick;
}

void wink_key_picker(KeyChoices& choices, bool& keys_changed) {
  for (std::size_t row = 0; row < KEY_ROW_COUNT; ++row) {
    grid_row_label(KEY_ROW_CAPTIONS[row], KEYS_HOVER);
    // Each row's own identity, so only the clicked drop-down opens.
    const std::string id = "##key_row_" + std::to_string(row);
    ImGui::SetNextItemWidth(pt(KEY_COMBO_WIDTH));
    if (ImGui::BeginCombo(id.c_str(), c_text(choice_name(choices[row])))) {
      const auto pick = key_combo_list(row, choices[row]);
      ImGui::EndCombo();
      // Picking the choice already shown counts as no change, so nothing is rebuilt or saved.
      if (pick && *pick != choices[row]) {
        choices[row] = *pick;
        keys_changed = true;
      }
    } else {
      // The state outline is drawn only while the drop-down is closed.
      app::draw_state_outline();
    }
  }
}

void wink_mode_radio(wink::WinkMode& mode, bool& wink_changed) {
  app::Row row;
  row_caption(row, "Mode", MODE_HOVER);
  for (std::size_t i = 0; i < wink::WINK_MODE_NAMES.size(); ++i) {
    // Mode i is the enum value with index i, so WINK_MODE_NAMES must follow the enum's order.
    const auto value = static_cast<wink::WinkMode>(i);
    const std::string_view name = wink::WINK_MODE_NAMES[i];
    row.item(ImGui::GetTextLineHeight());
    // The caption's gap goes before the first option only.
    if (i == 0) caption_gap();
    const ImVec2 size = ImGui::CalcTextSize(name.data(), name.data() + name.size());
    // A selectable label, highlighted while current; only another mode counts.
    if (app::selectable(c_text(name), mode == value, size) && mode != value) {
      mode = value;
      wink_changed = true;
    }
  }
  row.end();
}

void show_settings_tab(ImGuiContext&, app::TrackingSettings& settings, wink::WinkConfig& wink,
                       const ProcessStart& start) {
  if (begin_grid("##tracking_grid", SETTINGS_GRID_SPACING)) {
    tracking_settings_grid(settings);
    end_grid();
  }
  separator_block();

  section_heading("STABLE MOVEMENT PATH");
  app::space(8.0f);
  checkbox(SHAPING_CHECKBOX, settings.shaping_enabled, SHAPING_HOVER);
  app::space(6.0f);
  // Read after the check box, so a click greys or frees the grid in the same frame.
  ImGui::BeginDisabled(!settings.shaping_enabled);
  if (begin_grid("##shaping_grid", SETTINGS_GRID_SPACING)) {
    channel_shaping_grid(settings);
    end_grid();
  }
  ImGui::EndDisabled();
  separator_block();

  section_heading("CALIBRATION");
  app::space(8.0f);
  // The process start is handed through, so the button launches with whatever starter the caller
  // gave.
  if (app::button(c_text(RECALIBRATE_BUTTON))) start_calibration_overlay(start);
  hover_text(RECALIBRATE_HOVER);
  app::space(4.0f);
  note(RECALIBRATE_NOTE);
  separator_block();

  section_heading("WINK ACTION (ONE EYE)");
  app::space(8.0f);
  // Enabling or disabling the wink action is itself a change to save.
  bool wink_changed = checkbox(WINK_CHECKBOX, wink.enabled, WINK_HOVER);
  app::space(6.0f);
  ImGui::BeginDisabled(!wink.enabled);
  {
    wink_binding_label(wink);
    app::space(6.0f);
    // Rebuilt from the saved codes each frame. Codes past the third stay in wink.keys until a pick
    // rebuilds the list from the three rows.
    KeyChoices choices = key_choices(wink.keys);
    bool keys_changed = false;
    if (begin_grid("##key_grid", KEY_GRID_SPACING)) {
      wink_key_picker(choices, keys_changed);
      end_grid();
    }
    if (keys_changed) {
      // Rewrites both the key list and its label in the record before the save below.
      rebuild_keys(wink, choices);
      wink_changed = true;
    }
    app::space(8.0f);
    wink_mode_radio(wink.mode, wink_changed);
    app::space(6.0f);
    for (const auto& gate : GATE_ROWS) {
      // Each gate writes its own WinkConfig bool through the member pointer.
      if (checkbox(gate.caption, wink.*gate.field, gate.hover)) wink_changed = true;
    }
  }
  // Paired with the BeginDisabled above the wink block, which greys every wink control but the
  // enable box while the action is off.
  ImGui::EndDisabled();
  // Once, after the last wink control of the frame.
  if (wink_changed) save_wink_settings(wink);

  app::space(16.0f);
  // Edits made on this tab do not reach a running session; they apply from the next Start.
  note(FOOTER_NOTE);
}

void show_settings_tab(ImGuiContext& context, app::App& app) { show_settings_tab(context, app.settings, app.wink); }

}  // namespace veltrane::ui::tab_settings
