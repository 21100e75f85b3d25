// The main window in headless frames: what the first frame shows, START and STOP with
// the session seam, errors, the pose view, the tab switch and the Help window.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/headless_ui.h"
#include "app/main_window.h"
#include "app/theme.h"
#include "app/tracking_view.h"
#include "platform/file_stamp.h"
#include "support/test_folder.h"
#include "ui/help/help.h"
#include "ui/shell/points.h"

namespace veltrane::app {
namespace {

using testing::DrawnFrame;
using testing::DrawnText;
using testing::HeadlessUi;
namespace p = palette;

// A window whose sessions never run: START hands the body to the test, or is refused.
class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override { make_app(); }

  void make_app(bool refuse_threads = false) {
    AppDependencies deps;
    deps.open_output = [] {
      return std::make_shared<output::FreeTrackOutput>(std::nullopt, platform::MappedView{});
    };
    deps.session_thread = [this](SessionParams params) { sessions.push_back(std::move(params)); };
    deps.start_detached = [this, refuse_threads](std::function<void()> body) -> std::expected<void, std::string> {
      if (refuse_threads) return std::unexpected(std::string("Resource temporarily unavailable"));
      bodies.push_back(std::move(body));
      return {};
    };
    ui::shell::CreationContext creation{ui.context()};
    app = create_app(creation, std::move(deps));
  }

  const DrawnFrame& frame() { return ui.frame(body); }
  const DrawnFrame& click(const std::string& caption) {
    const auto text = ui.last().find(caption);
    EXPECT_TRUE(text) << "no \"" << caption << "\" on screen:\n" << ui.last().describe();
    if (!text) return ui.last();
    return ui.click(testing::centre_of(*text), body);
  }
  // Runs the bodies that START handed out, as their threads would.
  void run_started_sessions() {
    for (auto& body : bodies) body();
    bodies.clear();
  }
  ImU32 colour_of(const std::string& caption) {
    const auto text = ui.last().find(caption);
    EXPECT_TRUE(text) << "no \"" << caption << "\" on screen:\n" << ui.last().describe();
    return text ? text->color : 0;
  }
  // Whether a filled shape of the colour lies behind the caption's centre.
  bool filled_behind(const std::string& caption, Color fill) {
    const auto text = ui.last().find(caption);
    if (!text) return false;
    return !ui.last().points_of(fill, text->min - ImVec2(120, 20), text->max + ImVec2(120, 20)).empty();
  }

  veltrane::testing::TestFolder folder;
  veltrane::testing::ExecutableFolderOverride exe_folder{folder.path()};  // no wink.json there
  HeadlessUi ui;
  std::unique_ptr<App> app;
  ui::shell::Frame shell_frame;
  std::vector<std::function<void()>> bodies;
  std::vector<SessionParams> sessions;
  // One frame of the window, with a fresh shell frame to read its requests from.
  std::function<void()> body = [this] {
    shell_frame = ui::shell::Frame();
    update_app(*app, ui.context(), shell_frame);
  };
};

TEST_F(MainWindow, ANewAppHasTheDefaultsAndTheTheme) {
  const TrackingSettings& s = app->settings;
  EXPECT_EQ(s.camera_index, 0u);
  EXPECT_EQ(s.yaw_scale, 1.0f);
  EXPECT_EQ(s.pitch_scale, 1.0f);
  EXPECT_EQ(s.roll_scale, 1.0f);
  EXPECT_EQ(s.dead_zone, 3.0f);
  EXPECT_EQ(s.smoothing, 0.25f);
  EXPECT_EQ(s.arms, 48u);
  EXPECT_EQ(s.lanes, 3u);
  EXPECT_EQ(s.center_dead_zone, 0.5f);
  EXPECT_EQ(s.lane_grab, 0.8f);
  EXPECT_FALSE(s.cpu_only);
  EXPECT_TRUE(s.shaping_enabled);
  EXPECT_TRUE(s.emphasize_hv);
  EXPECT_FALSE(app->help_open);
  EXPECT_EQ(app->tab, Tab::Tracking);
  EXPECT_EQ(app->wink, wink::WinkConfig{});
  const auto fields = app->status->copy();
  EXPECT_FALSE(fields.running);
  EXPECT_FALSE(fields.last_error);
  EXPECT_FALSE(fields.pose);
  ASSERT_TRUE(app->output);

  const ImGuiStyle& style = ImGui::GetStyle();
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(style.Colors[ImGuiCol_WindowBg]), p::panel_fill.u32());
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(style.Colors[ImGuiCol_Text]), p::text_light.u32());
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(style.Colors[ImGuiCol_Button]), (Color{60, 60, 60}.u32()));
  EXPECT_EQ(style.ItemSpacing, ImVec2(8, 6));
  EXPECT_EQ(style.FramePadding, ImVec2(12, 6));
  EXPECT_EQ(style.WindowPadding, ImVec2(16, 16));
  EXPECT_EQ(style.WindowRounding, 6.0f);
}

TEST(Selection, ThePremultipliedBackgroundIsDrawnAsItsBlend) {
  struct Case {
    Color under;
    Color seen;
  };
  const Case cases[] = {
      {p::black, {0, 188, 212}},                 // nothing of the background is left to add
      {Color{255, 255, 255}, {195, 255, 255}},   // the background's 195/255 added, clamped
      {p::card_fill, {20, 210, 242}},           // the text field's fill, as the theme draws it
  };
  for (const Case& c : cases) EXPECT_EQ(premultiplied_over(selection_premultiplied, c.under), c.seen);
}

TEST_F(MainWindow, TheFirstFrameShowsTheIdleTrackingTabWithItsSetupBox) {
  const DrawnFrame& f = frame();
  EXPECT_EQ(colour_of("Tracking"), p::accent.u32());
  EXPECT_EQ(colour_of("Settings"), p::text_muted.u32());
  EXPECT_EQ(colour_of("Help"), p::text_light.u32());
  EXPECT_EQ(colour_of("HEAD TRACKING"), p::accent.u32());
  EXPECT_EQ(colour_of("START TRACKING"), p::black.u32());
  EXPECT_TRUE(filled_behind("START TRACKING", p::status_green));
  EXPECT_EQ(colour_of("IDLE"), p::text_muted.u32());
  EXPECT_EQ(colour_of("STAR CITIZEN SETUP"), p::accent.u32());
  EXPECT_EQ(colour_of("Options > Comms, FOIP & Head Tracking"), p::text_light.u32());
  EXPECT_EQ(colour_of("Set Head Tracking to TrackIR"), p::text_muted.u32());
  EXPECT_FALSE(f.has("!"));
  EXPECT_FALSE(f.has("ACTIVE"));
  EXPECT_FALSE(f.has("Waiting for camera frame..."));
  // The 2-point underline runs under the current tab's caption only.
  const auto tracking = *f.find("Tracking");
  const auto settings = *f.find("Settings");
  auto underline_below = [&](const DrawnText& t) {
    return !f.points_of(p::accent, ImVec2(t.min.x - 14, t.max.y + 2), ImVec2(t.max.x + 14, 36)).empty();
  };
  EXPECT_TRUE(underline_below(tracking));
  EXPECT_FALSE(underline_below(settings));
  ASSERT_TRUE(shell_frame.repaint_after());
  EXPECT_EQ(*shell_frame.repaint_after(), std::chrono::milliseconds(16));
}

TEST_F(MainWindow, StartHandsTheSessionACopyOfTheSettingsAndShowsItsStateFromTheNextFrame) {
  app->settings.camera_index = 2;
  app->settings.yaw_scale = 1.5f;
  app->settings.dead_zone = 4.0f;
  app->settings.smoothing = 0.5f;
  app->settings.arms = 12;
  app->settings.lanes = 5;
  app->settings.center_dead_zone = 0.3f;
  app->settings.lane_grab = 0.6f;
  app->settings.emphasize_hv = false;
  app->wink.keys = {0x1D, 0x2A};
  app->wink.label = "Ctrl + Left Shift";
  ASSERT_TRUE(wink::save_wink_config(app->wink));
  app->status->fail("an earlier error");
  frame();
  ASSERT_TRUE(ui.last().has("an earlier error"));

  const DrawnFrame& clicked = click("START TRACKING");
  // The click's own frame still shows the state copied before it.
  EXPECT_TRUE(clicked.has("START TRACKING"));
  EXPECT_TRUE(app->status->running());
  EXPECT_FALSE(app->status->last_error());
  ASSERT_EQ(bodies.size(), 1u);
  // Later edits never reach the session: the parameters were copied at the click.
  app->settings.yaw_scale = 9.0f;
  app->wink.label = "edited";
  run_started_sessions();
  ASSERT_EQ(sessions.size(), 1u);
  const SessionParams& s = sessions[0];
  EXPECT_EQ(s.status, app->status);
  EXPECT_EQ(s.output, app->output);
  EXPECT_EQ(s.camera_index, 2u);
  EXPECT_FALSE(s.cpu_only);
  EXPECT_EQ(s.yaw_scale, 1.5f);
  EXPECT_EQ(s.pitch_scale, 1.0f);
  EXPECT_EQ(s.roll_scale, 1.0f);
  EXPECT_EQ(s.dead_zone, 4.0f);
  EXPECT_EQ(s.smoothing, 0.5f);
  EXPECT_TRUE(s.spike_clamp);
  EXPECT_EQ(s.wink.keys, (std::vector<std::uint16_t>{0x1D, 0x2A}));
  EXPECT_EQ(s.wink.label, "Ctrl + Left Shift");
  // With the file's stamp at the click: the session's wink worker reloads a later save.
  ASSERT_TRUE(s.wink_stamp);
  EXPECT_EQ(s.wink_stamp, platform::last_write_stamp(folder.path() / "wink.json"));
  const tracking::pipeline::ChannelShaping shaping{12, 5, 0.3f, 0.6f, 90.0f, true, false};
  EXPECT_EQ(s.shaping, shaping);

  const DrawnFrame& next = frame();
  EXPECT_EQ(colour_of("STOP"), p::black.u32());
  EXPECT_TRUE(filled_behind("STOP", p::status_red));
  EXPECT_EQ(colour_of("ACTIVE"), p::status_green.u32());
  EXPECT_EQ(colour_of("Waiting for camera frame..."), p::text_muted.u32());
  EXPECT_FALSE(next.has("an earlier error"));
  EXPECT_FALSE(next.has("STAR CITIZEN SETUP"));

  // The first pose replaces the waiting line with the frame rate, the grid and the bar.
  app->status->publish({12.34f, -3.24f, 0.0f, 45.0f, 1.0f, -0.04f, 29.6f});
  const DrawnFrame& posed = frame();
  EXPECT_FALSE(posed.has("Waiting for camera frame..."));
  EXPECT_EQ(colour_of("FPS"), p::text_muted.u32());
  EXPECT_EQ(colour_of("30"), p::accent.u32());
  for (const char* header : {"AXIS", "RAW", "OUT"}) EXPECT_EQ(colour_of(header), p::text_muted.u32()) << header;
  EXPECT_EQ(colour_of("+12.3d"), p::text_light.u32());
  EXPECT_EQ(colour_of("-3.2d"), p::text_light.u32());
  EXPECT_EQ(colour_of("+45.0d"), p::accent.u32());
  EXPECT_EQ(colour_of("+1.0d"), p::accent.u32());
  EXPECT_EQ(colour_of("+0.0d"), p::text_light.u32());
  EXPECT_EQ(colour_of("-0.0d"), p::accent.u32());

  // STOP only clears the flag; the last values stay beside IDLE.
  click("STOP");
  EXPECT_FALSE(app->status->running());
  EXPECT_TRUE(bodies.empty());
  const DrawnFrame& stopped = frame();
  EXPECT_TRUE(stopped.has("START TRACKING"));
  EXPECT_EQ(colour_of("IDLE"), p::text_muted.u32());
  EXPECT_TRUE(stopped.has("+12.3d"));
  EXPECT_FALSE(stopped.has("STAR CITIZEN SETUP"));
}

TEST_F(MainWindow, ASessionErrorShowsItsRowUntilTheNextStart) {
  frame();
  click("START TRACKING");
  app->status->fail("camera open failed (index 0): no camera");
  frame();
  EXPECT_EQ(colour_of("!"), p::status_red.u32());
  EXPECT_EQ(colour_of("camera open failed (index 0): no camera"), p::status_red.u32());
  EXPECT_TRUE(ui.last().has("START TRACKING"));
  EXPECT_TRUE(ui.last().has("IDLE"));
  frame();
  EXPECT_TRUE(ui.last().has("camera open failed (index 0): no camera"));
  click("START TRACKING");
  frame();
  EXPECT_FALSE(ui.last().has("!"));
  EXPECT_TRUE(ui.last().has("ACTIVE"));
}

TEST_F(MainWindow, ARefusedSessionThreadLeavesTheWindowIdleWithTheCause) {
  make_app(/*refuse_threads=*/true);
  frame();
  click("START TRACKING");
  EXPECT_FALSE(app->status->running());
  EXPECT_EQ(app->status->last_error(), "start tracking thread: Resource temporarily unavailable");
  frame();
  EXPECT_TRUE(ui.last().has("IDLE"));
  EXPECT_TRUE(ui.last().has("START TRACKING"));
  EXPECT_EQ(colour_of("start tracking thread: Resource temporarily unavailable"), p::status_red.u32());
}

// The smallest rectangle holding the points.
ImRect bounds(const std::vector<ImVec2>& points) {
  ImRect box(points.front(), points.front());
  for (const ImVec2& point : points) box.Add(point);
  return box;
}

TEST_F(MainWindow, TheYawMarkerFollowsTheOutputYawToTheBarsEnds) {
  struct Case {
    float out_yaw;
    float offset;
  };
  const Case cases[] = {{0.0f, 0.0f}, {45.0f, 105.0f}, {90.0f, 210.0f}, {120.0f, 210.0f}, {-200.0f, -210.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out_yaw);
    EXPECT_FLOAT_EQ(yaw_marker_offset(c.out_yaw), c.offset);
    app->status->publish({0, 0, 0, c.out_yaw, 0, 0, 30});
    const DrawnFrame& f = frame();
    // The bar: the card_fill band 420 wide; the marker: the accent shape 12 high in it.
    std::optional<DrawnText> caption;  // the bar's caption, not the grid's row name
    for (const auto& t : f.texts) {
      if (t.text == "YAW" && t.font_size == 10.0f) caption = t;
    }
    ASSERT_TRUE(caption) << f.describe();
    const auto bar_points = f.points_of(p::card_fill, ImVec2(0, caption->max.y), ImVec2(1e4f, caption->max.y + 30));
    ASSERT_FALSE(bar_points.empty());
    const ImRect bar = bounds(bar_points);
    EXPECT_NEAR(bar.GetWidth(), 420.0f, 1.0f);
    const auto marker_points = f.points_of(p::accent, bar.Min - ImVec2(4, 4), bar.Max + ImVec2(4, 4));
    ASSERT_FALSE(marker_points.empty());
    const ImRect marker = bounds(marker_points);
    EXPECT_NEAR(marker.GetCenter().x - bar.GetCenter().x, c.offset, 0.6f);
    // The opaque vertices of an anti-aliased shape lie half a pixel inside its edge.
    EXPECT_NEAR(marker.GetHeight(), 12.0f - 1.0f, 0.1f);
  }
}

TEST(AngleText, SignAlwaysOneDecimalThenD) {
  EXPECT_EQ(format_angle(0.0f), "+0.0d");
  EXPECT_EQ(format_angle(12.34f), "+12.3d");
  EXPECT_EQ(format_angle(-3.24f), "-3.2d");
}

TEST_F(MainWindow, ATabSwitchShowsThePanelAtOnceAndTheCaptionsFromTheNextFrame) {
  frame();
  const DrawnFrame& switched = click("Settings");
  EXPECT_EQ(app->tab, Tab::Settings);
  EXPECT_EQ(colour_of("SETTINGS"), p::accent.u32());
  EXPECT_FALSE(switched.has("START TRACKING"));
  EXPECT_EQ(colour_of("Tracking"), p::accent.u32());
  EXPECT_EQ(colour_of("Settings"), p::text_muted.u32());
  frame();
  EXPECT_EQ(colour_of("Tracking"), p::text_muted.u32());
  EXPECT_EQ(colour_of("Settings"), p::accent.u32());
  // A click on the current tab changes nothing.
  click("Settings");
  EXPECT_EQ(app->tab, Tab::Settings);
  click("Tracking");
  EXPECT_EQ(app->tab, Tab::Tracking);
  EXPECT_TRUE(ui.last().has("START TRACKING"));
}

TEST(HelpText, FiveHeadingsAndTwelveParagraphs) {
  int headings = 0, paragraphs = 0;
  for (const auto& item : ui::help::help_text()) (item.heading ? headings : paragraphs)++;
  EXPECT_EQ(headings, 5);
  EXPECT_EQ(paragraphs, 12);
}

TEST_F(MainWindow, HelpOpensAndClosesByItsToggleAndItsCloseButtonAndStaysWithin540) {
  // Tall enough for the window's default size and for its corner to be dragged.
  ImGui::GetIO().DisplaySize.y = 1400.0f;
  frame();
  click("Help");
  EXPECT_TRUE(app->help_open);
  ui.move_mouse(ImVec2(515, 475));  // off the toggle, whose caption turns accent while hovered
  const DrawnFrame& open = frame();
  // Two "Help" texts now: the toggle and the window's title in accent.
  int helps = 0;
  for (const auto& t : open.texts) {
    if (t.text == "Help" && t.color == p::accent.u32()) ++helps;
  }
  EXPECT_EQ(helps, 1);
  // Every heading in accent at 12; the last ones only once the text has scrolled down.
  auto headings_seen = [&](const DrawnFrame& f) {
    std::vector<std::string> seen;
    for (const auto& t : f.texts) {
      if (t.color == p::accent.u32() && t.font_size == 12.0f) seen.push_back(t.text);
    }
    return seen;
  };
  std::vector<std::string> seen = headings_seen(open);
  ImGuiWindow* scrolled = ImGui::FindWindowByName("Help");
  ASSERT_TRUE(scrolled);
  ui.move_mouse(scrolled->Pos + scrolled->Size * 0.5f);
  frame();
  ImGui::GetIO().AddMouseWheelEvent(0.0f, -100.0f);
  frame();
  for (const auto& text : headings_seen(frame())) seen.push_back(text);
  for (const char* heading : {"What this does", "First-time setup", "Calibrating", "Settings", "Tips"}) {
    EXPECT_NE(std::find(seen.begin(), seen.end(), heading), seen.end()) << heading << "\n" << ui.last().describe();
  }
  ui.move_mouse(ImVec2(515, 475));
  frame();
  ImGuiWindow* help = ImGui::FindWindowByName("Help");
  ASSERT_TRUE(help);
  const float chrome_y = help->TitleBarHeight() + ImGui::GetStyle().WindowPadding.y * 2;
  EXPECT_NEAR(help->Size.x - 32, 440.0f, 0.5f);
  EXPECT_NEAR(help->Size.y - chrome_y, 420.0f, 0.5f);

  // Dragged far down by its corner, the content area stops at 540.
  const ImVec2 corner = help->Pos + help->Size - ImVec2(2, 2);
  ui.drag(corner, corner + ImVec2(0, 600), body);
  EXPECT_GT(help->Size.y - chrome_y, 420.5f) << "the drag did not reach the window's corner " << corner.x << ","
                                             << corner.y << " " << help->Pos.x << "," << help->Pos.y;
  EXPECT_LE(help->Size.y - chrome_y, 540.0f + 0.5f);

  // The toggle closes it, and opens it again.
  click("Help");
  EXPECT_FALSE(app->help_open);
  frame();
  EXPECT_FALSE(ImGui::FindWindowByName("Help")->Active);
  click("Help");
  EXPECT_TRUE(app->help_open);
  frame();

  // Its own close button clears the flag; one click on the toggle opens it again.
  help = ImGui::FindWindowByName("Help");
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 close_centre(help->Pos.x + help->Size.x - style.FramePadding.x - ImGui::GetFontSize() * 0.5f,
                            help->Pos.y + style.FramePadding.y + ImGui::GetFontSize() * 0.5f);
  ui.click(close_centre, body);
  EXPECT_FALSE(app->help_open);
  frame();
  click("Help");
  EXPECT_TRUE(app->help_open);
}

// A main window of a size (points) at a scale, its interface memory read from a file's
// text before the first frame, as the shell does.
struct ScaledWindow {
  ScaledWindow(ImVec2 size, float scale, const std::string& ini = {}) : ui(size, scale), scale(scale) {
    AppDependencies deps;
    deps.open_output = [] { return std::make_shared<output::FreeTrackOutput>(std::nullopt, platform::MappedView{}); };
    ui::shell::CreationContext creation{ui.context()};
    app = create_app(creation, std::move(deps));
    ImGui::GetStyle() = ui::shell::scaled_style(ImGui::GetStyle(), scale);
    if (!ini.empty()) ImGui::LoadIniSettingsFromMemory(ini.c_str(), ini.size());
  }
  const DrawnFrame& frame() {
    return ui.frame([this] {
      ui::shell::Frame shell_frame;
      update_app(*app, ui.context(), shell_frame);
    });
  }
  void resize(ImVec2 points) { ImGui::GetIO().DisplaySize = points * scale; }

  veltrane::testing::TestFolder folder{"scaled_window"};
  veltrane::testing::ExecutableFolderOverride exe_folder{folder.path()};
  HeadlessUi ui;
  float scale;
  std::unique_ptr<App> app;
};

// What a failed placement check prints.
std::string geometry(const ImGuiWindow& w, ImVec2 display) {
  return "Help at " + std::to_string(w.Pos.x) + "," + std::to_string(w.Pos.y) + " size " + std::to_string(w.Size.x) +
         "x" + std::to_string(w.Size.y) + " in " + std::to_string(display.x) + "x" + std::to_string(display.y);
}

// Wholly inside the client area below the 36-point top bar (pixels, to the half pixel),
// its title bar with the close button and its resize grip with it, and its content
// area at most 540 points high.
void expect_help_inside(const ImGuiWindow& help, float scale) {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const ImRect area(ImVec2(0.0f, 36.0f * scale), display);
  const ImRect window(help.Pos, help.Pos + help.Size);
  const std::string where = geometry(help, display);
  EXPECT_GE(window.Min.x, area.Min.x - 0.5f) << where;
  EXPECT_GE(window.Min.y, area.Min.y - 0.5f) << where;
  EXPECT_LE(window.Max.x, area.Max.x + 0.5f) << where;
  EXPECT_LE(window.Max.y, area.Max.y + 0.5f) << where;
  EXPECT_TRUE(area.Contains(help.TitleBarRect())) << where;
  const float chrome_y = help.TitleBarHeight() + ImGui::GetStyle().WindowPadding.y * 2.0f;
  EXPECT_LE(help.Size.y - chrome_y, 540.0f * scale + 0.5f) << where;
}

TEST(HelpWindowPlace, InsideTheClientAreaBelowTheTopBarAfterARestoreAndWhileTheWindowShrinks) {
  struct Case {
    const char* what;
    ImVec2 size;           // the main window, points
    const char* ini;       // the interface memory (pixels); empty: none
    ImVec2 shrink_to;      // then shrunk to this, step by step; zero: not shrunk
  };
  const Case cases[] = {
      {"first open in the default window", {520, 480}, "", {0, 0}},
      {"first open in the least window", {480, 420}, "", {0, 0}},
      {"a bad file: far off the top left", {520, 480}, "[Window][Help]\nPos=-3000,-3000\nSize=472,477\n", {0, 0}},
      {"saved in a larger window", {520, 480}, "[Window][Help]\nPos=700,600\nSize=800,900\n", {0, 0}},
      {"saved taller than its limit", {1000, 1400}, "[Window][Help]\nPos=40,60\nSize=472,3000\n", {0, 0}},
      {"saved smaller than its least size", {520, 480}, "[Window][Help]\nPos=30000,30000\nSize=1,1\n", {0, 0}},
      {"the main window shrinks under it", {1280, 1000}, "[Window][Help]\nPos=700,500\nSize=472,477\n", {480, 420}},
  };
  for (const float scale : {1.0f, 1.5f}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " at scale " + std::to_string(scale));
      ScaledWindow window(c.size, scale, c.ini);
      window.app->help_open = true;
      window.frame();
      ImGuiWindow* help = ImGui::FindWindowByName("Help");
      ASSERT_TRUE(help);
      for (int i = 0; i < 3; ++i) {
        window.frame();
        expect_help_inside(*help, scale);
      }
      if (c.shrink_to.x > 0) {
        for (ImVec2 size = c.size; size.x > c.shrink_to.x || size.y > c.shrink_to.y;) {
          size = ImMax(size - ImVec2(37, 29), c.shrink_to);
          window.resize(size);
          window.frame();
          expect_help_inside(*help, scale);
        }
        // Grown again, the window keeps the size it was reduced to.
        const ImVec2 reduced = help->Size;
        window.resize(c.size);
        window.frame();
        EXPECT_EQ(help->Size, reduced);
      }
      // The reduced size is its size: the interface memory stores it.
      const std::string ini = ImGui::SaveIniSettingsToMemory();
      const std::string stored = "Size=" + std::to_string(static_cast<int>(help->SizeFull.x)) + "," +
                                 std::to_string(static_cast<int>(help->SizeFull.y));
      EXPECT_NE(ini.find(stored), std::string::npos) << stored << " in\n" << ini;
    }
  }
}

TEST(HelpWindowPlace, TheDefaultSizeIsReducedOnlyWhereItDoesNotFit) {
  // In the default window the 477-pixel window takes the 444 points below the bar.
  ScaledWindow small({520, 480}, 1.0f);
  small.app->help_open = true;
  small.frame();
  small.frame();
  const ImGuiWindow* help = ImGui::FindWindowByName("Help");
  ASSERT_TRUE(help);
  EXPECT_EQ(help->Pos, ImVec2(24, 36));
  EXPECT_EQ(help->Size, ImVec2(472, 444));
  // Where it fits it keeps the default content size 440 by 420 at its first place.
  ScaledWindow tall({520, 700}, 1.5f);
  tall.app->help_open = true;
  tall.frame();
  tall.frame();
  help = ImGui::FindWindowByName("Help");
  ASSERT_TRUE(help);
  const float chrome_y = help->TitleBarHeight() + ImGui::GetStyle().WindowPadding.y * 2.0f;
  EXPECT_EQ(help->Pos, ImVec2(36, 72));
  EXPECT_NEAR(help->Size.x - 48.0f, 660.0f, 0.5f);
  EXPECT_NEAR(help->Size.y - chrome_y, 630.0f, 0.5f);
}

TEST_F(MainWindow, TheHelpWindowDraggedPastAnEdgeStopsAtIt) {
  frame();
  app->help_open = true;
  frame();
  ImGuiWindow* help = ImGui::FindWindowByName("Help");
  ASSERT_TRUE(help);
  // By its title bar off the lower right, then by its grip past the lower right.
  const ImVec2 title = help->Pos + ImVec2(60, help->TitleBarHeight() * 0.5f);
  ui.drag(title, title + ImVec2(900, 900), body);
  expect_help_inside(*help, 1.0f);
  const ImVec2 grip = help->Pos + help->Size - ImVec2(3, 3);
  ui.drag(grip, grip + ImVec2(600, 600), body);
  expect_help_inside(*help, 1.0f);
  ui.drag(help->Pos + ImVec2(60, 10), ImVec2(-500, -500), body);
  expect_help_inside(*help, 1.0f);

  // With the pointer's shapes to show it, any edge and the lower-left grip resize it:
  // held inside in the very frames of the drag.
  ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
  ImGui::GetIO().ConfigWindowsResizeFromEdges = true;  // off since a frame without the shapes
  app->help_open = false;
  frame();
  ImGui::SetWindowPos("Help", ImVec2(200, 150));
  ImGui::SetWindowSize("Help", ImVec2(200, 200));
  app->help_open = true;
  frame();
  struct Edge {
    const char* what;
    ImVec2 at;  // on the window's outline, as a fraction of its size
    ImVec2 to;
  };
  const Edge edges[] = {
      {"left", {0, 0.5f}, {-400, 250}},       {"top", {0.5f, 0}, {300, -400}},
      {"right", {1, 0.5f}, {1200, 250}},      {"bottom", {0.5f, 1}, {300, 1200}},
      {"lower left", {0, 1}, {-400, 1200}},
  };
  for (const Edge& e : edges) {
    SCOPED_TRACE(e.what);
    const ImVec2 from = help->Pos + help->Size * e.at + ImVec2(e.at.x < 0.5f ? 1.0f : -1.0f, e.at.y < 0.5f ? 1.0f : -1.0f);
    const ImVec2 before = help->Size;
    ui.move_mouse(from);
    frame();
    ui.mouse_button(true);
    frame();
    for (int step = 1; step <= 4; ++step) {
      ui.move_mouse(from + (e.to - from) * (step / 4.0f));
      frame();
      expect_help_inside(*help, 1.0f);
    }
    ui.mouse_button(false);
    frame();
    EXPECT_TRUE(help->Size.x > before.x || help->Size.y > before.y) << "the drag did not resize";
    ImGui::SetWindowPos("Help", ImVec2(200, 150));
    ImGui::SetWindowSize("Help", ImVec2(200, 200));
    for (int i = 0; i < 30; ++i) frame();  // no double click with the next press
  }
}

TEST(HelpWindowPlace, TheRectangleMovesInAndShrinksOnlyWhereTheAreaIsSmaller) {
  const ImRect area(ImVec2(0, 36), ImVec2(520, 480));
  struct Case {
    ImRect window, fitted;
  };
  const Case cases[] = {
      {{{24, 48}, {496, 400}}, {{24, 48}, {496, 400}}},          // inside: unchanged
      {{{-3000, -3000}, {-2528, -2523}}, {{0, 36}, {472, 480}}},  // moved in, then shrunk to the height
      {{{400, 300}, {800, 700}}, {{120, 80}, {520, 480}}},       // moved back from the lower right
      {{{100, 100}, {1100, 1100}}, {{0, 36}, {520, 480}}},       // larger than the area: the area
  };
  for (const Case& c : cases) {
    const ImRect fitted = fit_help_window(c.window, area);
    EXPECT_EQ(fitted.Min, c.fitted.Min);
    EXPECT_EQ(fitted.Max, c.fitted.Max);
  }
}

constexpr std::string_view longest_hover_text =
    "Only send the keys while Star Citizen is the active window. Prevents the wink from typing into your desktop or "
    "other apps when you alt-tab out or exit the game.";

// A hover text with the pointer anywhere in the client area, in every window from the
// least up (and one narrower than the wrap width), at four scales.
TEST(HoverText, WrapsAndStaysInsideTheClientAreaWhereverThePointerIs) {
  const std::string_view texts[] = {longest_hover_text, "Turn the one-eye wink action on or off."};
  const ImVec2 sizes[] = {{480, 420}, {520, 480}, {800, 600}, {1280, 1000}, {300, 200}};
  for (const float scale : {1.0f, 1.25f, 1.5f, 2.0f}) {
    for (const ImVec2 size : sizes) {
      SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y) + " at scale " + std::to_string(scale));
      HeadlessUi ui(size, scale);
      install_theme(ui.context());
      ImGui::GetStyle() = ui::shell::scaled_style(ImGui::GetStyle(), scale);
      const ImVec2 display = size * scale;
      std::string_view text;
      const auto body = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(display);
        // No margin or border, so the item under the pointer reaches the client area's very edges.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::Begin("##under", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        ImGui::PopStyleVar(2);
        ImGui::SetCursorScreenPos(ImVec2(0, 0));
        ImGui::InvisibleButton("##everywhere", display);
        hover_text(text);
        ImGui::End();
      };
      const ImVec2 pointers[] = {{2, 2}, display * 0.5f, {display.x - 2, 2}, {2, display.y - 2},
                                 display - ImVec2(2, 2), {display.x - 2, display.y * 0.5f}};
      for (const std::string_view t : texts) {
        text = t;
        for (const ImVec2 at : pointers) {
          ui.move_mouse(at);
          ui.frame(body);  // the window under the pointer is known from its second frame
          ui.frame(body);  // a hover text is laid out unseen in its first frame
          const DrawnFrame& shown = ui.frame(body);
          EXPECT_EQ(testing::hover_text_faults(shown, t), "") << "pointer at " << at.x << "," << at.y;
        }
      }
    }
  }
}

TEST(HoverText, GoesBelowAndRightOfThePointerElseAboveAndAlwaysInside) {
  const ImVec2 client_min(0, 0), client_max(520, 480);
  const ImVec2 size(392, 92);
  EXPECT_EQ(tooltip_position(ImVec2(40, 100), size, client_min, client_max), ImVec2(40, 124));
  EXPECT_EQ(tooltip_position(ImVec2(400, 100), size, client_min, client_max), ImVec2(128, 124));  // held at the right
  EXPECT_EQ(tooltip_position(ImVec2(40, 460), size, client_min, client_max), ImVec2(40, 360));    // above the pointer
  // No room above or below: held at the bottom, over the pointer if it must.
  EXPECT_EQ(tooltip_position(ImVec2(40, 60), ImVec2(392, 460), client_min, client_max), ImVec2(40, 20));
  EXPECT_EQ(tooltip_wrap(520.0f), 360.0f);
  EXPECT_EQ(tooltip_wrap(300.0f), 268.0f);
}

TEST_F(MainWindow, TheStartButtonsHoverTextWrapsInsideTheLeastWindow) {
  ImGui::GetIO().DisplaySize = ImVec2(480, 420);
  frame();
  const auto start = ui.last().find("START TRACKING");
  ASSERT_TRUE(start);
  ui.move_mouse(testing::centre_of(*start));
  // The button's hover text waits for the pointer to rest.
  for (int i = 0; i < 40; ++i) frame();
  EXPECT_EQ(testing::hover_text_faults(ui.last(), "Start or stop head tracking with your current settings."), "");
}

TEST(DisplayScale, TheWindowIsLaidOutInPointsAtAnyScale) {
  veltrane::testing::TestFolder folder("display_scale");
  veltrane::testing::ExecutableFolderOverride exe_folder{folder.path()};
  HeadlessUi ui({520, 480}, 1.5f);
  AppDependencies deps;
  deps.open_output = [] { return std::make_shared<output::FreeTrackOutput>(std::nullopt, platform::MappedView{}); };
  ui::shell::CreationContext creation{ui.context()};
  auto app = create_app(creation, std::move(deps));
  ImGui::GetStyle() = ui::shell::scaled_style(ImGui::GetStyle(), 1.5f);
  ui::shell::Frame shell_frame;
  const DrawnFrame& f = ui.frame([&] { update_app(*app, ui.context(), shell_frame); });
  const auto start = f.find("START TRACKING");
  ASSERT_TRUE(start) << f.describe();
  EXPECT_NEAR(start->font_size, 19.5f, 0.5f);  // 13 points baked at 1.5
  EXPECT_EQ(ImGui::GetStyle().ItemSpacing, ImVec2(12, 9));
  // The top bar is 36 points high: its fill ends at 54 pixels.
  float bar_bottom = 0;
  for (const ImVec2& v : f.points_of(p::card_fill, ImVec2(0, 0), ImVec2(780, 100))) bar_bottom = std::max(bar_bottom, v.y);
  EXPECT_NEAR(bar_bottom, 54.0f, 1.0f);
}

TEST(AppIcon, ACrossHairInAccentOnNearBlackFullyOpaque) {
  const ui::shell::Icon icon = app_icon();
  ASSERT_EQ(icon.width, 32u);
  ASSERT_EQ(icon.height, 32u);
  ASSERT_EQ(icon.rgba.size(), 32u * 32u * 4u);
  auto pixel = [&](int x, int y) { return Color{icon.rgba[(y * 32 + x) * 4], icon.rgba[(y * 32 + x) * 4 + 1],
                                                icon.rgba[(y * 32 + x) * 4 + 2], icon.rgba[(y * 32 + x) * 4 + 3]}; };
  for (std::size_t i = 3; i < icon.rgba.size(); i += 4) ASSERT_EQ(icon.rgba[i], 255);
  EXPECT_EQ(pixel(0, 0), (Color{15, 17, 17}));
  EXPECT_EQ(pixel(16, 16), p::accent);                 // the centre dot
  EXPECT_EQ(pixel(16 + 6, 16), p::accent);             // an arm of the cross
  EXPECT_EQ(pixel(16 + 8, 16 + 8), p::accent);         // a corner arc, on the diagonal
  EXPECT_EQ(pixel(16 + 11, 15), (Color{15, 17, 17}));  // the ring's gap on the axis
}

}  // namespace
}  // namespace veltrane::app
