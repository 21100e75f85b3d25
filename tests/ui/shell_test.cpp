// The window shell's portable parts: frame pacing, the placement kept between runs,
// the settings file's place and the style in pixels.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <string>

#include "support/test_folder.h"
#include "ui/shell/frame_pacing.h"
#include "ui/shell/persistence.h"
#include "ui/shell/points.h"

namespace veltrane::ui::shell {
namespace {

using namespace std::chrono_literals;
using Clock = FramePacer::Clock;

TEST(FramePacer, DrawsAtOnceAfterInputElseAtTheAskedDelayFromTheLastFramesStart) {
  FramePacer pacer;
  const Clock::time_point t0{};
  EXPECT_TRUE(pacer.due(t0)) << "the first frame";
  EXPECT_FALSE(pacer.wait_before_next(t0));

  // A frame that started at t0 and took 5 ms asked for the next 16 ms after its start.
  pacer.frame_drawn(t0, 16ms);
  EXPECT_FALSE(pacer.due(t0 + 5ms));
  EXPECT_EQ(pacer.wait_before_next(t0 + 5ms), Clock::duration(11ms));
  EXPECT_TRUE(pacer.due(t0 + 16ms));
  EXPECT_FALSE(pacer.wait_before_next(t0 + 20ms)) << "late: no wait at all";

  // Input draws at once, whatever was asked.
  pacer.note_input();
  EXPECT_TRUE(pacer.due(t0 + 6ms));
  EXPECT_FALSE(pacer.wait_before_next(t0 + 6ms));

  // A frame that asks for nothing sleeps until input.
  pacer.frame_drawn(t0 + 20ms, std::nullopt);
  EXPECT_FALSE(pacer.due(t0 + 10s));
  EXPECT_EQ(pacer.wait_before_next(t0 + 10s), FramePacer::forever);
}

class Persistence : public ::testing::Test {
 protected:
  void SetUp() override {
    context = ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    register_placement_handler(*context, slot);
  }
  void TearDown() override { ImGui::DestroyContext(context); }
  ImGuiContext* context = nullptr;
  PlacementSlot slot;
};

TEST_F(Persistence, ThePlacementGoesOutAndComesBackWithTheInterfaceMemory) {
  slot.saved = Placement{-1200, 40, -400, 700, true};
  const std::string ini = ImGui::SaveIniSettingsToMemory();
  EXPECT_NE(ini.find("[Shell][Placement]"), std::string::npos) << ini;

  slot.saved.reset();
  ImGui::LoadIniSettingsFromMemory(ini.c_str(), ini.size());
  ASSERT_TRUE(slot.saved);
  EXPECT_EQ(*slot.saved, (Placement{-1200, 40, -400, 700, true}));
}

TEST_F(Persistence, AFileWithoutAUsablePlacementLeavesTheSystemToPlaceTheWindow) {
  const char* cases[] = {
      "",
      "[Window][Help]\nPos=24,48\nSize=472,477\n",
      "[Shell][Placement]\nRect=10,10,10,300\nMaximized=0\n",   // no width
      "[Shell][Placement]\nRect=garbage\n",
      "[Shell][Other]\nRect=0,0,100,100\n",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    slot.saved.reset();
    ImGui::LoadIniSettingsFromMemory(text);
    EXPECT_FALSE(slot.saved);
  }
}

TEST_F(Persistence, TheInnerSizeInPointsAndTheScaleGoOutAndComeBack) {
  slot.saved = Placement{211, 157, 1007, 916, false, 520.0f, 480.0f};
  slot.scale = 1.5f;
  const std::string ini = ImGui::SaveIniSettingsToMemory();
  EXPECT_NE(ini.find("Rect=211,157,1007,916\n"), std::string::npos) << "an earlier build still reads it:\n" << ini;
  slot.saved.reset();
  slot.scale = 0.0f;
  ImGui::LoadIniSettingsFromMemory(ini.c_str(), ini.size());
  ASSERT_TRUE(slot.saved);
  EXPECT_EQ(*slot.saved, (Placement{211, 157, 1007, 916, false, 520.0f, 480.0f}));
  EXPECT_EQ(slot.scale, 1.5f);
}

// A file without the inner size or the scale (an earlier build's, or one edited by hand)
// keeps its rectangle as pixels and its window sizes as they stand.
TEST_F(Persistence, AFileWithoutAUsableInnerSizeOrScaleIsTakenAsPixels) {
  struct Case {
    const char* text;
    float scale;
  };
  const Case cases[] = {
      {"[Shell][Placement]\nRect=10,20,546,539\nMaximized=0\n", 0.0f},
      {"[Shell][Placement]\nRect=10,20,546,539\nInnerSize=nan,480\nScale=0\n", 0.0f},
      {"[Shell][Placement]\nRect=10,20,546,539\nInnerSize=0,0\nScale=1e9\n", 0.0f},
      {"[Shell][Placement]\nRect=10,20,546,539\nInnerSize=1e30,480\nScale=-1\n", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    slot.saved.reset();
    slot.scale = 7.0f;
    ImGui::LoadIniSettingsFromMemory(c.text);
    ASSERT_TRUE(slot.saved);
    EXPECT_EQ(*slot.saved, (Placement{10, 20, 546, 539, false}));
    EXPECT_EQ(slot.scale, c.scale);
  }
}

TEST_F(Persistence, WindowSizesMadeAtOneScaleKeepTheirPointsAtAnother) {
  // Saved at 144 DPI; read back at 96 the sizes come down by a third, the places stay.
  ImGui::LoadIniSettingsFromMemory("[Window][Help]\nPos=-3000,-3000\nSize=660,716\n");
  rescale_window_sizes(*context, 1.0f / 1.5f);
  const ImGuiWindowSettings* help = ImGui::FindWindowSettingsByID(ImHashStr("Help"));
  ASSERT_TRUE(help);
  EXPECT_EQ(help->Size.x, 440);
  EXPECT_EQ(help->Size.y, 477);
  EXPECT_EQ(help->Pos.x, -3000);
  EXPECT_EQ(help->Pos.y, -3000);

  // A window on screen when the scale changes grows with it; the panels the program
  // places itself are left to it.
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(1000, 800);
  io.DeltaTime = 1.0f / 60.0f;
  io.Fonts->Build();
  auto frame = [] {
    ImGui::NewFrame();
    ImGui::SetNextWindowSize(ImVec2(300, 200), ImGuiCond_FirstUseEver);
    ImGui::Begin("Shown");
    ImGui::End();
    ImGui::SetNextWindowSize(ImVec2(100, 100));
    ImGui::Begin("Placed", nullptr, ImGuiWindowFlags_NoSavedSettings);
    ImGui::End();
    ImGui::Render();
  };
  frame();
  rescale_window_sizes(*context, 1.5f);
  frame();
  EXPECT_EQ(ImGui::FindWindowByName("Shown")->Size, ImVec2(450, 300));
  EXPECT_EQ(ImGui::FindWindowByName("Placed")->Size, ImVec2(100, 100));
}

TEST(SettingsPath, PerUserAndNamedAfterTheApplication) {
  const auto path = settings_path("Veltrane");
  const auto local = std::getenv("LOCALAPPDATA");
  if (!local || !*local) {
    EXPECT_FALSE(path);
    return;
  }
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, std::filesystem::path(local) / "Veltrane" / "Veltrane.ini");
  EXPECT_FALSE(settings_path("a/b"));
  EXPECT_FALSE(settings_path(""));
}

TEST(Points, TheStyleScalesWithTheDisplayAndStaysExactAtOne) {
  ImGuiStyle points;
  points.ItemSpacing = ImVec2(8, 6);
  points.FramePadding = ImVec2(12, 6);
  points.WindowBorderSize = 1.0f;
  const ImGuiStyle same = scaled_style(points, 1.0f);
  EXPECT_EQ(same.ItemSpacing.x, 8.0f);
  EXPECT_EQ(same.WindowBorderSize, 1.0f);
  const ImGuiStyle scaled = scaled_style(points, 1.5f);
  EXPECT_EQ(scaled.ItemSpacing.x, 12.0f);
  EXPECT_EQ(scaled.ItemSpacing.y, 9.0f);
  EXPECT_EQ(scaled.FramePadding.x, 18.0f);
  EXPECT_EQ(scaled.WindowBorderSize, 1.5f);
}

}  // namespace
}  // namespace veltrane::ui::shell
