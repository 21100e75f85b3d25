// The Settings tab drawn in headless frames with the program's theme and fonts, and
// clicked and dragged like a user would, natively and under Wine.
#include "ui/tab_settings/tab_settings.h"

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <vector>

#include "app/headless_ui.h"
#include "app/theme.h"
#include "main/capture.h"
#include "support/test_folder.h"
#include "ui/fonts/fonts.h"
#include "ui/shell/points.h"
#include "ui/tab_settings/setting_values.h"
#include "ui/tab_settings/key_choices.h"

namespace veltrane::ui::tab_settings {
namespace {

using veltrane::testing::centre_of;
using veltrane::testing::DrawnFrame;
using veltrane::testing::DrawnText;
using veltrane::testing::ExecutableFolderOverride;
using veltrane::testing::HeadlessUi;
using veltrane::testing::letters;
using veltrane::testing::TestFolder;

constexpr ImVec2 display{1000.0f, 1400.0f};  // wide for the tooltips, tall for the whole tab

class SettingsTab : public ::testing::Test {
 protected:
  void SetUp() override {
    app::install_theme(ui.context());
    frame();
    frame();
  }

  const DrawnFrame& frame() { return ui.frame(body); }

  // The text on screen; fails the test when it is not there.
  DrawnText text(std::string_view wanted) const {
    const auto found = ui.last().find(wanted);
    EXPECT_TRUE(found) << "no \"" << wanted << "\" on screen:\n" << ui.last().describe();
    return found.value_or(DrawnText{});
  }
  // The nearest text right of a caption, on its line: the caption's control's text.
  std::optional<DrawnText> right_of(std::string_view caption) const {
    const DrawnText left = text(caption);
    const float y = centre_of(left).y;
    std::optional<DrawnText> nearest;
    for (const auto& t : ui.last().texts) {
      if (t.min.x <= left.max.x || std::abs(centre_of(t).y - y) > 6.0f) continue;
      if (!nearest || t.min.x < nearest->min.x) nearest = t;
    }
    return nearest;
  }
  std::string shown_right_of(std::string_view caption) const {
    const auto t = right_of(caption);
    return t ? letters(t->text) : "";
  }

  const DrawnFrame& click(ImVec2 at) { return ui.click(at, body); }

  // The texts of the open drop-down's list, top to bottom: the last ones drawn (its
  // window comes after the tab's) that lie inside it.
  std::vector<DrawnText> list_texts(const ImGuiWindow& list) const {
    std::vector<DrawnText> texts;
    for (auto t = ui.last().texts.rbegin(); t != ui.last().texts.rend(); ++t) {
      if (!list.InnerClipRect.Contains(centre_of(*t))) break;
      texts.push_back(*t);
    }
    std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.min.y < b.min.y; });
    return texts;
  }

  // The texts right of a caption on its line, left to right, letters only (the Mode row's
  // selected label has a colour of its own, so its three labels read as two texts).
  std::string line_right_of(std::string_view caption) const {
    const DrawnText left = text(caption);
    std::vector<DrawnText> line;
    for (const auto& t : ui.last().texts) {
      if (t.min.x > left.max.x && std::abs(centre_of(t).y - centre_of(left).y) <= 6.0f) line.push_back(t);
    }
    std::sort(line.begin(), line.end(), [](const auto& a, const auto& b) { return a.min.x < b.min.x; });
    std::string shown;
    for (const auto& t : line) shown += letters(t.text);
    return shown;
  }
  // Clicks one of the Mode row's three labels, counted from the first one's left edge.
  const DrawnFrame& click_mode(wink::WinkMode mode) {
    const std::vector<std::string_view> words{"Hold", "Tap", "Toggle"};
    const auto first = right_of("Mode");
    EXPECT_TRUE(first) << ui.last().describe();
    if (!first) return ui.last();
    float x = first->min.x;
    const auto index = static_cast<std::size_t>(mode);
    for (std::size_t i = 0; i < index; ++i) {
      x += app::text_width(words[i], fonts::body_size) + ImGui::GetStyle().ItemSpacing.x;
    }
    const float width = app::text_width(words[index], fonts::body_size);
    return click(ImVec2(x + width / 2.0f, centre_of(*first).y));
  }
  const DrawnFrame& click(std::string_view caption) { return click(centre_of(text(caption))); }

  // The key row's drop-down opened by a click on its face, and the named entry of its
  // list clicked, the list scrolled to it first.
  void pick(std::size_t row, std::string_view name) {
    const auto face = right_of(KEY_ROW_CAPTIONS[row]);
    ASSERT_TRUE(face) << ui.last().describe();
    click(centre_of(*face));
    frame();
    ImGuiWindow* list = ImGui::FindWindowByName("##Combo_00");
    ASSERT_TRUE(list != nullptr && list->Active) << "row " << row << " did not open";
    const float entry = ImGui::GetTextLineHeightWithSpacing();
    const auto position = std::find_if(wink::KEY_TABLE.begin(), wink::KEY_TABLE.end(),
                                       [&](const auto& key) { return key.key_name == name; }) -
                          wink::KEY_TABLE.begin();
    const float index = name == NO_KEY_NAME ? 0.0f : static_cast<float>(position + (row > 0 ? 1 : 0));
    ImGui::SetScrollY(list, std::max(0.0f, (index - 2.0f) * entry));
    frame();
    std::optional<DrawnText> entry_text;
    for (const auto& t : list_texts(*list)) {
      if (letters(t.text) == letters(name)) entry_text = t;
    }
    ASSERT_TRUE(entry_text) << "no \"" << name << "\" in the list:\n" << ui.last().describe();
    click(centre_of(*entry_text));
    frame();
    EXPECT_FALSE(list->Active) << "the list stays open after a pick";
  }

  std::vector<std::string> rows() const {
    std::vector<std::string> faces;
    for (const auto caption : KEY_ROW_CAPTIONS) faces.push_back(shown_right_of(caption));
    return faces;
  }

  // Whether "wink.json" was written since the last look; each look removes it, so a
  // later write shows as a new file.
  bool saved() {
    const auto path = folder / "wink.json";
    const bool there = std::filesystem::is_regular_file(path);
    std::error_code ignored;
    if (there) std::filesystem::remove(path, ignored);
    return there;
  }
  std::string saved_text() {
    const auto text = veltrane::testing::read_file(folder / "wink.json");
    saved();
    return text;
  }

  static bool faded(const DrawnText& t) { return (t.color >> IM_COL32_A_SHIFT) < 0xFF; }

  TestFolder folder;
  ExecutableFolderOverride exe_folder{folder.path()};
  main::testing::CapturedLog log;
  app::TrackingSettings settings;
  wink::WinkConfig wink;
  std::vector<std::vector<std::string>> starts;
  ProcessStart start = [this](const std::filesystem::path&, std::span<const std::string> arguments)
      -> std::expected<platform::LaunchedProcess, platform::SystemError> {
    starts.emplace_back(arguments.begin(), arguments.end());
    return platform::LaunchedProcess{};
  };
  HeadlessUi ui{display};
  std::function<void()> body = [this] {
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(display);
    ImGui::Begin("Settings", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    show_settings_tab(ui.context(), settings, wink, start);
    ImGui::End();
  };
};

struct Pick {
  std::size_t row;
  std::string_view name;
};

struct PickerCase {
  std::string_view what;
  std::vector<std::uint16_t> keys;  // from the file
  std::vector<std::string> rows;    // shown before the picks
  std::string binding;              // shown before the picks
  std::vector<Pick> picks;
  std::vector<std::uint16_t> keys_after;
  std::string label_after;
  std::vector<std::string> rows_after;  // shown in the frame after the last pick
  int saves;                            // frames that wrote the file
};

TEST_F(SettingsTab, KeyPickerCases) {
  const std::vector<PickerCase> cases = {
      {"defaults", {42}, {"LeftShift", "(none)", "(none)"}, "Left Shift", {}, {42}, "hand-edited",
       {"LeftShift", "(none)", "(none)"}, 0},
      {"A in row 2", {42}, {"LeftShift", "(none)", "(none)"}, "Left Shift", {{1, "A"}}, {42, 30},
       "Left Shift + A", {"LeftShift", "A", "(none)"}, 1},
      {"(none) in row 2 closes the gap", {42, 30, 48}, {"LeftShift", "A", "B"}, "Left Shift + A + B",
       {{1, "(none)"}}, {42, 48}, "Left Shift + B", {"LeftShift", "B", "(none)"}, 1},
      {"A in rows 1 and 2", {42}, {"LeftShift", "(none)", "(none)"}, "Left Shift", {{0, "A"}, {1, "A"}},
       {30, 30}, "A + A", {"A", "A", "(none)"}, 2},
      {"the highlighted entries", {42, 30}, {"LeftShift", "A", "(none)"}, "Left Shift + A",
       {{0, "Left Shift"}, {1, "A"}, {2, "(none)"}}, {42, 30}, "hand-edited", {"LeftShift", "A", "(none)"}, 0},
      {"empty keys, a pick in row 2 moves up", {}, {"(none)", "(none)", "(none)"}, "(none)", {{1, "A"}}, {30}, "A",
       {"A", "(none)", "(none)"}, 1},
      {"a code without a row is dropped", {100, 30}, {"(none)", "A", "(none)"}, "? + A", {{1, "B"}}, {48}, "B",
       {"B", "(none)", "(none)"}, 1},
      {"four keys: three rows, four names", {42, 30, 48, 57}, {"LeftShift", "A", "B"},
       "Left Shift + A + B + Space", {{2, "C"}}, {42, 30, 46}, "Left Shift + A + C", {"LeftShift", "A", "C"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what));
    wink = wink::WinkConfig{};
    wink.keys = c.keys;
    wink.label = "hand-edited";
    frame();
    saved();
    EXPECT_EQ(rows(), c.rows);
    EXPECT_EQ(shown_right_of("Binding"), letters(c.binding));
    int saves = 0;
    for (const auto& p : c.picks) {
      pick(p.row, p.name);
      if (saved()) ++saves;
    }
    EXPECT_EQ(wink.keys, c.keys_after);
    EXPECT_EQ(wink.label, c.label_after);
    frame();
    EXPECT_EQ(rows(), c.rows_after);
    EXPECT_EQ(shown_right_of("Binding"), letters(wink::keys_label(c.keys_after)));
    EXPECT_EQ(saves, c.saves);
    frame();
    EXPECT_FALSE(saved()) << "a later frame wrote the file again";
  }
  EXPECT_EQ(log.text(), "");
}

TEST_F(SettingsTab, OnlyTheOptionalRowsListNoneFirst) {
  for (std::size_t row = 0; row < KEY_ROW_COUNT; ++row) {
    click(centre_of(*right_of(KEY_ROW_CAPTIONS[row])));
    const DrawnFrame& open = frame();
    ImGuiWindow* list = ImGui::FindWindowByName("##Combo_00");
    ASSERT_TRUE(list != nullptr && list->Active);
    (void)open;
    const auto entries = list_texts(*list);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(letters(entries.front().text), row == 0 ? "LeftShift" : "(none)") << "row " << row;
    // Closed again by a click on empty space outside it.
    click(ImVec2(display.x - 10.0f, display.y - 10.0f));
  }
  EXPECT_FALSE(saved());
}

TEST_F(SettingsTab, ModeChangesOnlyToAnotherValue) {
  EXPECT_EQ(line_right_of("Mode"), "HoldTapToggle");
  click_mode(wink::WinkMode::Tap);
  EXPECT_EQ(wink.mode, wink::WinkMode::Tap);
  EXPECT_TRUE(saved());
  click_mode(wink::WinkMode::Tap);
  EXPECT_EQ(wink.mode, wink::WinkMode::Tap);
  EXPECT_FALSE(saved());
  click_mode(wink::WinkMode::Toggle);
  EXPECT_EQ(wink.mode, wink::WinkMode::Toggle);
  EXPECT_TRUE(saved());
}

// Every save writes the whole record: the values only the file sets, a fourth key and a
// label that does not match the keys go back as they were loaded.
TEST_F(SettingsTab, SaveAfterAnyOtherChangeWritesTheLoadedRecordBack) {
  wink.keys = {29, 46, 48, 57};
  wink.label = "my combo";
  wink.trigger = 0.45f;
  wink.release = 0.15f;
  wink.debounce = 4;
  frame();
  wink::WinkConfig expected = wink;

  click_mode(wink::WinkMode::Tap);
  expected.mode = wink::WinkMode::Tap;
  EXPECT_EQ(saved_text(), wink::wink_config_text(expected));

  click("Only when Star Citizen is focused");
  expected.require_focus = false;
  EXPECT_EQ(saved_text(), wink::wink_config_text(expected));

  click("Enable wink action");
  expected.enabled = false;
  EXPECT_EQ(saved_text(), wink::wink_config_text(expected));
  EXPECT_EQ(wink, expected);
}

TEST_F(SettingsTab, DisabledWinkRegionIgnoresClicksAndTheEnableBoxSavesAtOnce) {
  wink.enabled = false;
  frame();
  for (const auto caption : {"Binding", "Key 1", "Mode", "Hold", "TapToggle", "Only while aiming (right mouse held)"}) {
    EXPECT_TRUE(faded(text(caption))) << caption;
  }
  EXPECT_FALSE(faded(text("Enable wink action")));

  click_mode(wink::WinkMode::Tap);
  click("Only while aiming (right mouse held)");
  click("Treat aiming as a toggle");
  click(centre_of(*right_of("Key 2 (optional)")));
  frame();
  ImGuiWindow* list = ImGui::FindWindowByName("##Combo_00");
  EXPECT_TRUE(list == nullptr || !list->Active);
  wink::WinkConfig off;
  off.enabled = false;
  EXPECT_EQ(wink, off);
  EXPECT_FALSE(saved());

  // The frame of the click already draws the region enabled.
  const DrawnFrame& clicked = click("Enable wink action");
  EXPECT_TRUE(wink.enabled);
  EXPECT_FALSE(faded(*clicked.find("TapToggle")));
  EXPECT_EQ(saved_text(), wink::wink_config_text(wink));

  EXPECT_TRUE(faded(*click("Enable wink action").find("TapToggle")));
  EXPECT_FALSE(wink.enabled);
  EXPECT_TRUE(saved());
}

TEST_F(SettingsTab, AimingToggleStaysEditableWhileAimingIsNotRequired) {
  wink.require_ads = false;
  frame();
  EXPECT_FALSE(faded(text("Treat aiming as a toggle")));
  click("Treat aiming as a toggle");
  EXPECT_TRUE(wink.ads_toggle);
  EXPECT_TRUE(saved());
}

class SettingsSliders : public SettingsTab {
 protected:
  // The rail of a slider row: left of its value field, 200 points long.
  std::pair<ImVec2, ImVec2> rail(std::string_view caption) const {
    const auto value = right_of(caption);
    EXPECT_TRUE(value) << caption;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float right = value->min.x - style.FramePadding.x - style.ItemSpacing.x;
    const float y = centre_of(*value).y;
    return {ImVec2(right - app::theme::slider_width, y), ImVec2(right, y)};
  }
  // A press at `from`, a frame at every point of the path, then a release.
  void drag(ImVec2 from, const std::vector<ImVec2>& path, const std::function<void()>& each) {
    ui.move_mouse(from);
    // Half a second since any earlier press, so this one never counts as a double click.
    for (int i = 0; i < 30; ++i) frame();
    ui.mouse_button(true);
    frame();
    for (const auto& at : path) {
      ui.move_mouse(at);
      frame();
      each();
    }
    ui.mouse_button(false);
    frame();
  }
};

TEST_F(SettingsSliders, ArmsDraggedAlongTheRailLandOnlyOnMultiplesOfEight) {
  const auto [left, right] = rail("Arms");
  std::vector<ImVec2> path;
  for (float x = left.x; x <= right.x + 20.0f; x += 2.0f) path.emplace_back(x, left.y);
  std::set<std::uint32_t> seen;
  bool off_step = false;
  drag(left, path, [&] {
    seen.insert(settings.arms);
    off_step = off_step || settings.arms % 8 != 0;
  });
  EXPECT_FALSE(off_step);
  EXPECT_EQ(seen, (std::set<std::uint32_t>{8, 16, 24, 32, 40, 48, 56, 64}));
  EXPECT_EQ(shown_right_of("Arms"), "64");
  EXPECT_FALSE(saved()) << "tracking settings are never stored";
}

TEST_F(SettingsSliders, DisabledShapingGridIgnoresDragsAndFollowsItsBoxInTheSameFrame) {
  const auto [left, right] = rail("Arms");
  EXPECT_TRUE(faded(*click("Enable channel shaping").find("Arms")));
  EXPECT_FALSE(settings.shaping_enabled);
  drag(left, {right}, [] {});
  EXPECT_EQ(settings.arms, 48u);
  EXPECT_FALSE(faded(*click("Enable channel shaping").find("Arms")));
  EXPECT_TRUE(settings.shaping_enabled);
}

TEST_F(SettingsSliders, ValueFieldsShowTheirTexts) {
  EXPECT_EQ(shown_right_of("Center dead zone"), "50%");
  EXPECT_EQ(shown_right_of("Lane grab / lock"), "80%");
  EXPECT_EQ(shown_right_of("Lanes per axis"), "3");
  EXPECT_EQ(shown_right_of("Yaw scale"), "1.00");
  EXPECT_EQ(shown_right_of("Dead zone"), "3.0");
  EXPECT_EQ(shown_right_of("Smoothing"), "0.25");
  EXPECT_EQ(shown_right_of("Camera index"), "0");
  EXPECT_TRUE(ui.last().has("deg"));
  settings.center_dead_zone = 0.7f;
  frame();
  EXPECT_EQ(shown_right_of("Center dead zone"), "70%");
}

TEST_F(SettingsSliders, ScaleDraggedToTheStartLandsOnItsWidenedBound) {
  const auto [left, right] = rail("Yaw scale");
  drag(ImVec2((left.x + right.x) / 2.0f, left.y), {ImVec2(left.x - 50.0f, left.y)}, [] {});
  EXPECT_EQ(settings.yaw_scale, 0.1f);
  EXPECT_EQ(shown_right_of("Yaw scale"), "0.10");
}

TEST_F(SettingsSliders, EachControlOfAGridRowCarriesTheRowsHoverText) {
  for (const SliderRow* row : {&YAW_SCALE_ROW, &DEAD_ZONE_ROW, &SMOOTHING_ROW, &ARMS_ROW, &LANE_GRAB_ROW}) {
    // No tooltip of the row before over this one.
    ui.move_mouse(ImVec2(display.x - 10.0f, display.y - 10.0f));
    frame();
    frame();
    const auto [left, right] = rail(row->label);
    for (const ImVec2 at : std::vector<ImVec2>{ImVec2((left.x + right.x) / 2.0f, left.y),
                                               centre_of(*right_of(row->label))}) {
      ui.move_mouse(at);
      frame();  // a tooltip is laid out unseen in its first frame
      EXPECT_EQ(veltrane::testing::hover_text_faults(frame(), row->hover), "") << row->label;
    }
    ui.move_mouse(centre_of(text(row->label)));
    frame();
    EXPECT_EQ(veltrane::testing::hover_text_faults(frame(), row->hover), "") << row->label;
  }
}

TEST_F(SettingsSliders, CameraIndexMovesOnePerPointAndStaysInRange) {
  const ImVec2 field = centre_of(*right_of("Camera index"));
  drag(field, {ImVec2(field.x + 5.0f, field.y)}, [] {});
  EXPECT_EQ(settings.camera_index, 5u);
  drag(field, {ImVec2(field.x + 100.0f, field.y)}, [] {});
  EXPECT_EQ(settings.camera_index, 9u);
  drag(field, {ImVec2(field.x - 300.0f, field.y)}, [] {});
  EXPECT_EQ(settings.camera_index, 0u);
}

TEST_F(SettingsTab, EachRecalibrateClickStartsOneOverlay) {
  click("Recalibrate");
  click("Recalibrate");
  ASSERT_EQ(starts.size(), 2u);
  for (const auto& arguments : starts) EXPECT_EQ(arguments, std::vector<std::string>{"--calibrate"});
  EXPECT_FALSE(saved());
  EXPECT_EQ(log.text(), "");
}

// Tests run as root, so a write-protected file would be written all the same: a folder
// in the file's place cannot be replaced.
TEST_F(SettingsTab, FailedSaveWarnsOncePerChangingFrameAndKeepsTheEdits) {
  std::filesystem::create_directory(folder / "wink.json");
  const auto warnings = [&] {
    const std::string all = log.text();
    std::size_t count = 0;
    for (auto at = all.find("could not save wink.json: "); at != std::string::npos;
         at = all.find("could not save wink.json: ", at + 1)) {
      ++count;
    }
    return count;
  };
  click_mode(wink::WinkMode::Tap);
  EXPECT_EQ(wink.mode, wink::WinkMode::Tap);
  EXPECT_EQ(warnings(), 1u);
  frame();
  frame();
  EXPECT_EQ(warnings(), 1u);
  pick(1, "A");
  EXPECT_EQ(wink.keys, (std::vector<std::uint16_t>{42, 30}));
  EXPECT_EQ(warnings(), 2u);
  EXPECT_NE(log.text().find(" WARN veltrane::ui::tab_settings: could not save wink.json: "), std::string::npos)
      << log.text();
  EXPECT_TRUE(std::filesystem::is_directory(folder / "wink.json"));
}

// The contrast ratio of two colours, from their relative luminances (sRGB).
double contrast(app::Color a, app::Color b) {
  auto linear = [](std::uint8_t c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  auto luminance = [&](app::Color c) { return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b); };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A selected item as drawn: its text in the selection's text colour, the selection's
// background behind it and a 1-point `accent` outline around it.
std::string selection_faults(const DrawnFrame& f, const DrawnText& text) {
  std::string faults;
  if (text.color != app::selection_text.u32()) faults += "text not in the selection's text colour; ";
  // Across as far as a list entry's highlight runs, down only to the item's own row.
  const ImVec2 reach(300.0f, 8.0f);
  const auto fill = f.points_of(app::selection_fill, text.min - reach, text.max + reach);
  const auto outline = f.points_of(app::palette::accent, text.min - reach, text.max + reach);
  if (fill.empty()) faults += "no selection background behind it; ";
  if (outline.empty()) faults += "no accent outline around it; ";
  if (!fill.empty() && !outline.empty()) {
    ImRect filled(fill.front(), fill.front()), outlined(outline.front(), outline.front());
    for (const ImVec2 p : fill) filled.Add(p);
    for (const ImVec2 p : outline) outlined.Add(p);
    if (!filled.Contains(ImRect(text.min, text.max))) faults += "the background does not cover the text; ";
    if (!outlined.Contains(filled)) faults += "the outline does not go round the background; ";
  }
  return faults;
}

TEST_F(SettingsTab, SelectedItemsShowTheSelectionWithReadableText) {
  EXPECT_EQ(app::selection_fill, (app::Color{20, 210, 242}));
  EXPECT_GE(contrast(app::selection_text, app::selection_fill), 4.5);
  // The selected Mode label, at rest and under the pointer; the others stay plain.
  const DrawnText hold = text("Hold");
  EXPECT_EQ(selection_faults(ui.last(), hold), "");
  EXPECT_EQ(text("TapToggle").color, app::palette::text_light.u32());
  ui.move_mouse(centre_of(hold));
  frame();
  EXPECT_EQ(selection_faults(ui.last(), text("Hold")), "");

  // The highlighted entry of an open key list.
  click(centre_of(*right_of("Key 1")));
  frame();
  ImGuiWindow* list = ImGui::FindWindowByName("##Combo_00");
  ASSERT_TRUE(list != nullptr && list->Active);
  ui.move_mouse(ImVec2(display.x - 10.0f, display.y - 10.0f));
  frame();
  int selected = 0;
  for (const auto& entry : list_texts(*list)) {
    if (letters(entry.text) == "LeftShift") {
      ++selected;
      EXPECT_EQ(selection_faults(ui.last(), entry), "");
    } else {
      EXPECT_EQ(entry.color, app::palette::text_light.u32()) << entry.text;
    }
  }
  EXPECT_EQ(selected, 1);
}

// Each caption with the hover text its row or box carries.
struct HoverCase {
  std::string_view caption;
  std::string_view hover;
};
const HoverCase SETTINGS_HOVER_TEXTS[] = {
    {CAMERA_INDEX_LABEL, CAMERA_INDEX_HOVER},
    {YAW_SCALE_ROW.label, YAW_SCALE_ROW.hover},
    {PITCH_SCALE_ROW.label, PITCH_SCALE_ROW.hover},
    {ROLL_SCALE_ROW.label, ROLL_SCALE_ROW.hover},
    {DEAD_ZONE_ROW.label, DEAD_ZONE_ROW.hover},
    {SMOOTHING_ROW.label, SMOOTHING_ROW.hover},
    {"Enable channel shaping",
     "Optional. Locks movement to one direction at a time for steady straight pans. Leave off for free diagonal "
     "movement into the corners."},
    {ARMS_ROW.label, ARMS_ROW.hover},
    {LANES_ROW.label, LANES_ROW.hover},
    {CENTER_DEAD_ZONE_ROW.label, CENTER_DEAD_ZONE_ROW.hover},
    {LANE_GRAB_ROW.label, LANE_GRAB_ROW.hover},
    {"Emphasize H/V", "Snaps near-horizontal and near-vertical movement to pure left/right or up/down."},
    {"Recalibrate", "Opens the dot overlay to remap your head range. Tracking must be running first."},
    {"Enable wink action", "Turn the one-eye wink action on or off."},
    {"Binding", KEYS_HOVER},
    {"Key 1", KEYS_HOVER},
    {"Mode", MODE_HOVER},
    {"Only while aiming (right mouse held)",
     "Only send the keys while the right mouse button (aim down sights) is held."},
    {"Treat aiming as a toggle",
     "Treat aiming as a toggle (one right-click engages, the next releases) instead of a hold."},
    {"Only when Star Citizen is focused",
     "Only send the keys while Star Citizen is the active window. Prevents the wink from typing into your desktop "
     "or other apps when you alt-tab out or exit the game."},
};

// Every hover text of the tab, from its caption and from the far right of its row, at
// the least window width and wider, at three scales: shown whole, wrapped, inside.
TEST(SettingsHoverTexts, WrapAndStayInsideAtEveryWidthAndScale) {
  TestFolder folder;
  ExecutableFolderOverride exe_folder{folder.path()};
  for (const float scale : {1.0f, 1.5f, 2.0f}) {
    for (const float width : {480.0f, 520.0f, 1000.0f}) {
      SCOPED_TRACE("width " + std::to_string(width) + " at scale " + std::to_string(scale));
      const ImVec2 size(width, 1400.0f);
      HeadlessUi ui(size, scale);
      app::install_theme(ui.context());
      ImGui::GetStyle() = shell::scaled_style(ImGui::GetStyle(), scale);
      app::TrackingSettings settings;
      wink::WinkConfig wink;
      const auto body = [&] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(size * scale);
        ImGui::Begin("Settings", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        show_settings_tab(ui.context(), settings, wink);
        ImGui::End();
      };
      ui.frame(body);
      const DrawnFrame& first = ui.frame(body);
      std::vector<std::pair<ImVec2, std::string_view>> points;
      for (const HoverCase& c : SETTINGS_HOVER_TEXTS) {
        const auto caption = first.find(c.caption);
        ASSERT_TRUE(caption) << c.caption << "\n" << first.describe();
        points.emplace_back(centre_of(*caption), c.hover);
        // The far right of the row: its value field or the text after it.
        std::optional<DrawnText> rightmost;
        for (const auto& t : first.texts) {
          if (t.min.x > caption->max.x && std::abs(centre_of(t).y - centre_of(*caption).y) <= 4.0f * scale &&
              (!rightmost || t.min.x > rightmost->min.x)) {
            rightmost = t;
          }
        }
        // Only the grid rows' controls carry their row's text; the key rows' drop-downs and
        // the Binding and Mode rows' values do not.
        const bool grid_row = c.caption != "Binding" && c.caption != "Mode" && c.caption != "Key 1";
        if (rightmost && grid_row) points.emplace_back(centre_of(*rightmost), c.hover);
      }
      for (const auto& [at, hover] : points) {
        ui.move_mouse(ImVec2(size.x * scale - 4.0f, size.y * scale - 4.0f));
        ui.frame(body);
        ui.move_mouse(at);
        ui.frame(body);  // a hover text is laid out unseen in its first frame
        const DrawnFrame& shown = ui.frame(body);
        EXPECT_EQ(veltrane::testing::hover_text_faults(shown, hover), "")
            << "over " << at.x << "," << at.y << ": " << hover;
      }
    }
  }
}

}  // namespace
}  // namespace veltrane::ui::tab_settings
