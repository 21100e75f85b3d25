// Overlay frames through Dear ImGui without a window: what lands in the draw lists.
#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <vector>

#include "calibration/overlay/imgui/overlay_imgui.h"
#include "calibration/overlay/imgui/overlay_window.h"
#include "overlay_fakes.h"
#include "ui/fonts/fonts.h"

namespace veltrane::calibration::overlay {
namespace {

using namespace std::chrono_literals;

// Fonts are baked at these sizes, multiplied by the display scale. The first test checks that
// every size has the glyphs it uses.
constexpr float text_sizes[] = {18.0f, 20.0f, 24.0f, 26.0f, 40.0f, 42.0f};

// The font lookup handed to overlay_imgui_frame.
ImFont* proportional(float size) { return ui::fonts::font(ui::fonts::Face::Proportional, size); }

struct Box {
  // Starts inverted, so the first vertex sets every edge. While vertices is zero the colour was
  // not drawn, and the centres mean nothing.
  float left = FLT_MAX, top = FLT_MAX, right = -FLT_MAX, bottom = -FLT_MAX;
  int vertices = 0;
  float center_x() const { return (left + right) * 0.5f; }
  float center_y() const { return (top + bottom) * 0.5f; }
};

// The fixture serves as clock, monitor, window commands and pose source at once. It ignores
// commands and always reports the same pose.
class ImGuiFrames : public ::testing::Test, FrameClock, Monitor, WindowCommands, RawPoseSource {
 protected:
  ImGuiFrames() : overlay(start) {
    context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // No ini file is read or written.
    io.IniFilename = nullptr;
    io.DeltaTime = 1.0f / 60.0f;
  }
  ~ImGuiFrames() override { ImGui::DestroyContext(context); }

  // One frame on a display of the size (pixels) at the scale (pixels per point).
  void frame(std::chrono::nanoseconds at, float width, float height, float scale) {
    now_ = start + at;
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(width, height);
    // The atlas is rebuilt only when the scale changes. GetTexDataAsRGBA32 builds the texture data
    // before NewFrame runs.
    if (scale != baked_scale_) {
      ui::fonts::add_fonts(*io.Fonts, text_sizes, scale);
      unsigned char* pixels = nullptr;
      int w = 0, h = 0;
      io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
      baked_scale_ = scale;
    }
    ImGui::NewFrame();
    overlay_imgui_frame(overlay, *this, *this, *this, *this, scale, proportional);
    ImGui::Render();
  }

  // The bounds of every vertex drawn in the colour.
  Box drawn_in(ImU32 color) const {
    Box box;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l) {
      for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
        // Colours must match exactly, so each tested shape is told apart by a colour of its own.
        if (v.col != color) continue;
        box.left = std::min(box.left, v.pos.x);
        box.right = std::max(box.right, v.pos.x);
        box.top = std::min(box.top, v.pos.y);
        box.bottom = std::max(box.bottom, v.pos.y);
        ++box.vertices;
      }
    }
    return box;
  }
  // Every vertex colour's alpha.
  std::vector<int> alphas() const {
    std::vector<int> out;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l) {
      // The top byte of each vertex colour is its alpha.
      for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) out.push_back(static_cast<int>(v.col >> IM_COL32_A_SHIFT));
    }
    return out;
  }

  Instant now() const override { return now_; }
  std::optional<Size> size() const override { return Size{1920.0f, 1080.0f}; }
  void repaint_after(std::chrono::milliseconds) override {}
  void move_outer_position(Point) override {}
  void set_inner_size(Size) override {}
  void close() override {}
  // The same values as last_pose in the layout test, so the overlay sees the head as still.
  std::optional<RawPose> read() override { return RawPose{1.0f, 2.0f, 3.0f}; }

  static inline const Instant start{std::chrono::hours(3)};
  ImGuiContext* context = nullptr;
  CalibrationOverlay overlay;
  Instant now_ = start;
  float baked_scale_ = 0.0f;
};

TEST_F(ImGuiFrames, TheFontDrawsTheDashAndTheBullet) {
  frame(0ms, 1920, 1080, 1.0f);
  for (float size : text_sizes) {
    ImFont* font = proportional(size);
    ASSERT_NE(font, nullptr);
    EXPECT_NE(font->FindGlyphNoFallback(0x2014), nullptr) << size;
    EXPECT_NE(font->FindGlyphNoFallback(0x2022), nullptr) << size;
  }
}

// Premultiplied colours over the black clear are drawn opaque: the same pixels.
TEST_F(ImGuiFrames, ShapesAndTextsLieCentredOnTheirAnchorsInOpaqueColours) {
  // With one dot done and the head steady since the start, the frame at 700 ms shows a partly
  // filled hold ring.
  overlay.dot_index = 1;
  overlay.last_pose = RawPose{1.0f, 2.0f, 3.0f};  // the pose read: still
  overlay.steady_since = start;
  frame(700ms, 1920, 1080, 1.0f);
  // Only fully opaque fill and zero-alpha fringes may appear.
  for (int alpha : alphas()) EXPECT_TRUE(alpha == 255 || alpha == 0) << alpha;  // anti-aliased fringes fade out

  const Box target = drawn_in(IM_COL32(220, 40, 40, 255));
  ASSERT_GT(target.vertices, 0);
  // 6% of the panel: 1920 × 0.06 = 115.2 and 1080 × 0.06 = 64.8.
  EXPECT_NEAR(target.center_x(), 115.2f, 0.5f);
  EXPECT_NEAR(target.center_y(), 64.8f, 0.5f);
  const Box ring = drawn_in(IM_COL32(86, 168, 86, 255));  // the hold ring at 0.7 s
  ASSERT_GT(ring.vertices, 0);
  // The outer edge lies at 34 + 4 / 2 = 36, so the width is 72.
  EXPECT_NEAR(ring.right - ring.left, 72.0f, 2.0f);  // radius 34, width 4
  const Box captured_center = drawn_in(IM_COL32(255, 255, 255, 255));
  EXPECT_NEAR(captured_center.center_x(), 960.0f, 0.5f);

  const Box heading = drawn_in(IM_COL32(244, 244, 244, 255));
  ASSERT_GT(heading.vertices, 0);
  EXPECT_NEAR(heading.center_x(), 960.0f, 2.0f);
  EXPECT_NEAR(heading.center_y(), 60.0f, 6.0f);
  // Shorter than 1.3 times the 26 size means the heading stayed on one line.
  EXPECT_LT(heading.bottom - heading.top, 26.0f * 1.3f);  // one line
  const Box hint = drawn_in(IM_COL32(171, 171, 171, 255));
  EXPECT_NEAR(hint.center_x(), 960.0f, 2.0f);
  EXPECT_NEAR(hint.center_y(), 96.0f, 5.0f);
}

TEST_F(ImGuiFrames, ScreensAreLaidOutInPoints) {
  frame(0ms, 2880, 1620, 1.5f);  // a 1920 × 1080-point panel
  const Box target = drawn_in(IM_COL32(255, 255, 255, 255));
  ASSERT_GT(target.vertices, 0);
  EXPECT_NEAR(target.center_x(), 1440.0f, 0.5f);
  EXPECT_NEAR(target.center_y(), 810.0f, 0.5f);
  // A radius of 18 points at scale 1.5 spans 2 × 18 × 1.5 = 54 pixels.
  EXPECT_NEAR(target.right - target.left, 2 * 18.0f * 1.5f, 2.0f);
  const Box heading = drawn_in(IM_COL32(244, 244, 244, 255));
  // 60 points down becomes 90 pixels.
  EXPECT_NEAR(heading.center_y(), 60.0f * 1.5f, 9.0f);
}

TEST(OverlayWindow, OptionsAndClearColour) {
  const auto options = overlay_window_options();
  EXPECT_EQ(options.title, "Veltrane Calibration");
  ASSERT_TRUE(options.position.has_value());
  EXPECT_EQ(options.position->x, 0.0f);
  EXPECT_EQ(options.position->y, 0.0f);
  EXPECT_EQ(options.inner_size.x, 1600.0f);
  EXPECT_EQ(options.inner_size.y, 900.0f);
  EXPECT_FALSE(options.decorations);
  EXPECT_TRUE(options.always_on_top);
  EXPECT_FALSE(options.icon.has_value());
  // Resizing and persistence stay at the shell's defaults.
  EXPECT_EQ(options.resizable, ui::shell::WindowOptions{}.resizable);
  EXPECT_EQ(options.persist, ui::shell::WindowOptions{}.persist);
  // Opaque black, the background the opaque shapes are drawn over.
  const ImVec4 clear = overlay_clear_color();
  EXPECT_EQ(clear.x, 0.0f);
  EXPECT_EQ(clear.y, 0.0f);
  EXPECT_EQ(clear.z, 0.0f);
  EXPECT_EQ(clear.w, 1.0f);
}

}  // namespace
}  // namespace veltrane::calibration::overlay
