// The window shell after a lost GPU device (Windows, under Xvfb): the renderer's hooks
// make Present or ResizeBuffers report a removed or reset device while the real calls
// are made all the same. The window makes its device and the toolkit's objects again
// and goes on drawing, or, when no device can be had, ends the run with the cause.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <string>

#include "support/screen.h"
#include "ui/shell/shell.h"
#include "ui/shell/win32/renderer_hooks.h"

namespace veltrane::ui::shell {
namespace {

using namespace std::chrono_literals;
using veltrane::testing::client_size;
using veltrane::testing::screen_pixel;

constexpr wchar_t title[] = L"Shell device test";
constexpr float square = 40.0f;
// Enough frames at 16 ms for a picture to reach the screen many times over.
constexpr int frames_to_see = 300;

// Installs hooks for the test's windows and takes them away again.
class HooksInstalled {
 public:
  explicit HooksInstalled(const RendererHooks& hooks) { set_renderer_hooks_for_testing(&hooks); }
  ~HooksInstalled() { set_renderer_hooks_for_testing(nullptr); }
};

// How the shell let go of its application.
struct Ends {
  bool exited = false;     // on exit was called
  bool destroyed = false;  // then the application was destroyed
};

// Fills a square at the top-left corner and one at the bottom-right corner of the
// window with the toolkit (which needs its shaders, buffers and font texture), in the
// colour the test gives, over a black clear colour.
class SquaresApp final : public App {
 public:
  SquaresApp(std::function<void(int, Frame&)> step, Ends& ends) : step_(std::move(step)), ends_(ends) {}
  ~SquaresApp() override { ends_.destroyed = ends_.exited; }
  void update(ImGuiContext&, Frame& frame) override {
    step_(frames_++, frame);
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    draw->AddRectFilled(ImVec2(0, 0), ImVec2(square, square), colour);
    draw->AddRectFilled(ImVec2(size.x - square, size.y - square), size, colour);
    frame.request_repaint_after(16ms);
  }
  void on_exit() override { ends_.exited = true; }
  ImVec4 clear_color() const override { return ImVec4(0, 0, 0, 1); }

  ImU32 colour = IM_COL32(0, 0, 0, 255);

 private:
  std::function<void(int, Frame&)> step_;
  Ends& ends_;
  int frames_ = 0;
};

WindowOptions options() {
  WindowOptions o;
  o.title = "Shell device test";
  o.inner_size = ImVec2(300, 200);
  o.persist = false;
  return o;
}

// Both squares show the colour on the screen.
bool squares_show(HWND hwnd, COLORREF colour) {
  const SIZE size = client_size(hwnd);
  return screen_pixel(hwnd, 10, 10) == colour && screen_pixel(hwnd, size.cx - 10, size.cy - 10) == colour;
}

TEST(ShellDevice, ALostDeviceIsMadeAgainWithTheToolkitsObjectsAndTheWindowGoesOnDrawing) {
  int devices = 0;
  bool lose_at_present = false, lose_at_resize = false;
  int lost_at_present = 0, lost_at_resize = 0;
  RendererHooks hooks;
  hooks.create_device = [&](HRESULT result) {
    if (SUCCEEDED(result)) ++devices;
    return result;
  };
  hooks.present = [&](HRESULT result) {
    if (!lose_at_present) return result;
    lose_at_present = false;
    ++lost_at_present;
    return DXGI_ERROR_DEVICE_REMOVED;
  };
  hooks.resize_buffers = [&](HRESULT result) {
    if (!lose_at_resize) return result;
    lose_at_resize = false;
    ++lost_at_resize;
    return DXGI_ERROR_DEVICE_RESET;
  };
  HooksInstalled installed(hooks);

  // Each device draws in a colour of its own, so what the screen shows after a loss
  // was drawn by the device made again, not left over from the one before.
  const std::array<ImU32, 3> colours{IM_COL32(0, 200, 0, 255), IM_COL32(0, 0, 200, 255), IM_COL32(200, 200, 0, 255)};
  const std::array<COLORREF, 3> seen{RGB(0, 200, 0), RGB(0, 0, 200), RGB(200, 200, 0)};
  HWND hwnd = nullptr;
  int shown = 0;        // how many devices' pictures have been seen on the screen
  int waited = 0;       // frames since the last device was made
  int frames_after_loss = 0;
  SIZE resized{};
  Ends ends;
  SquaresApp* app = nullptr;

  const auto result = run_window("ShellDeviceTest", options(), [&](CreationContext&) {
    auto made = std::make_unique<SquaresApp>(
        [&](int frame, Frame& f) {
          if (frame == 0) hwnd = FindWindowW(nullptr, title);
          if (!hwnd || devices < 1 || devices > 3) {
            f.send(Close{});
            return;
          }
          app->colour = colours[static_cast<std::size_t>(devices - 1)];
          if (devices > 1) ++frames_after_loss;
          if (shown < devices && squares_show(hwnd, seen[static_cast<std::size_t>(devices - 1)])) {
            shown = devices;
            waited = 0;
            if (devices == 1) {
              lose_at_present = true;
            } else if (devices == 2) {
              lose_at_resize = true;
              f.send(ResizeTo{ImVec2(360, 260)});
            } else {
              resized = client_size(hwnd);
              f.send(Close{});
            }
          }
          if (++waited > frames_to_see) f.send(Close{});
        },
        ends);
    app = made.get();
    return made;
  });
  ASSERT_TRUE(result) << result.error();
  ASSERT_TRUE(hwnd);
  EXPECT_EQ(lost_at_present, 1);
  EXPECT_EQ(lost_at_resize, 1);
  EXPECT_EQ(devices, 3);
  EXPECT_EQ(shown, 3) << "the picture of each device made again reached the screen";
  EXPECT_GT(frames_after_loss, 1);
  // The swap chain made after the lost resize has the window's new size: the square
  // at the bottom-right corner showed there.
  EXPECT_EQ(resized.cx, 360);
  EXPECT_EQ(resized.cy, 260);
  EXPECT_TRUE(ends.destroyed);
  EXPECT_FALSE(FindWindowW(nullptr, title));
}

TEST(ShellDevice, ADeviceThatCannotBeMadeAgainEndsTheRunWithTheCause) {
  int devices = 0;
  int presents = 0;
  RendererHooks hooks;
  hooks.create_device = [&](HRESULT result) {
    if (devices == 1) return DXGI_ERROR_DEVICE_REMOVED;  // no device after the first
    if (SUCCEEDED(result)) ++devices;
    return result;
  };
  hooks.present = [&](HRESULT result) { return ++presents == 3 ? DXGI_ERROR_DEVICE_REMOVED : result; };
  HooksInstalled installed(hooks);

  int frames = 0;
  Ends ends;
  const auto result = run_window("ShellDeviceTest", options(), [&](CreationContext&) {
    return std::make_unique<SquaresApp>(
        [&](int frame, Frame& f) {
          frames = frame + 1;
          if (frame > 10) f.send(Close{});
        },
        ends);
  });
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("make the lost Direct3D 11 device again (")) << result.error();
  EXPECT_NE(result.error().find("(0x887A0005)): create Direct3D 11 device: "), std::string::npos) << result.error();
  EXPECT_TRUE(result.error().ends_with("(0x887A0005)")) << result.error();
  EXPECT_EQ(frames, 3) << "no frame after the loss";
  // The application was let go of as at a close: on exit, then destroyed.
  EXPECT_TRUE(ends.destroyed);
  EXPECT_FALSE(FindWindowW(nullptr, title));
}

}  // namespace
}  // namespace veltrane::ui::shell
