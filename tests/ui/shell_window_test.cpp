// The window shell on a display (Windows, under Xvfb): a window from its options with
// its icon, least size and always-on-top style, the frames a repaint request brings,
// window commands, and the close command ending the run.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "support/test_folder.h"
#include "ui/shell/points.h"
#include "ui/shell/shell.h"

namespace veltrane::ui::shell {
namespace {

using namespace std::chrono_literals;

class ScriptedApp final : public App {
 public:
  explicit ScriptedApp(std::function<void(int, Frame&)> step) : step_(std::move(step)) {}
  void update(ImGuiContext&, Frame& frame) override { step_(frames_++, frame); }
  void on_exit() override { exited = true; }
  bool exited = false;

 private:
  std::function<void(int, Frame&)> step_;
  int frames_ = 0;
};

WindowOptions options() {
  WindowOptions o;
  o.title = "Shell window test";
  o.icon = Icon{2, 2, std::vector<std::uint8_t>(16, 200)};
  o.inner_size = ImVec2(300, 200);
  o.min_inner_size = ImVec2(250, 150);
  o.always_on_top = true;
  o.persist = false;
  return o;
}

TEST(ShellWindow, OpensFromItsOptionsFollowsItsCommandsAndEndsOnClose) {
  HWND hwnd = nullptr;
  SIZE first_size{}, resized{}, least{};
  POINT moved{};
  bool has_icon = false, topmost = false;
  ImVec2 monitor;
  int frames = 0;
  const auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration repaint_run{};
  ScriptedApp* app = nullptr;

  auto client = [&] {
    RECT r{};
    GetClientRect(hwnd, &r);
    return SIZE{r.right, r.bottom};
  };
  const auto result = run_window("ShellWindowTest", options(), [&](CreationContext&) {
    auto made = std::make_unique<ScriptedApp>([&](int frame, Frame& f) {
      frames = frame + 1;
      switch (frame) {
        case 0:
          hwnd = FindWindowW(nullptr, L"Shell window test");
          if (!hwnd) { f.send(Close{}); return; }
          first_size = client();
          has_icon = SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0) != 0;
          topmost = (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
          monitor = f.monitor_size();
          f.send(MoveTo{ImVec2(40, 30)});
          f.send(ResizeTo{ImVec2(320, 240)});
          break;
        case 1: {
          RECT r{};
          GetWindowRect(hwnd, &r);
          moved = {r.left, r.top};
          resized = client();
          f.send(ResizeTo{ImVec2(10, 10)});
          break;
        }
        case 2:
          least = client();
          break;
        default:
          break;
      }
      // Thirty frames on repaint requests alone, then close.
      if (frame < 32) f.request_repaint_after(16ms);
      else {
        repaint_run = std::chrono::steady_clock::now() - start;
        f.send(Close{});
      }
    });
    app = made.get();
    return made;
  });
  ASSERT_TRUE(result) << result.error();
  ASSERT_TRUE(hwnd);
  EXPECT_EQ(first_size.cx, 300);
  EXPECT_EQ(first_size.cy, 200);
  EXPECT_TRUE(has_icon);
  EXPECT_TRUE(topmost);
  EXPECT_GT(monitor.x, 0.0f);
  EXPECT_EQ(moved.x, 40);
  EXPECT_EQ(moved.y, 30);
  EXPECT_EQ(resized.cx, 320);
  EXPECT_EQ(resized.cy, 240);
  EXPECT_EQ(least.cx, 250);
  EXPECT_EQ(least.cy, 150);
  EXPECT_EQ(frames, 33) << "the close command ends the run after its frame";
  // Not a timing test: the requests alone kept frames coming, at no more than about 60 a second.
  EXPECT_GE(repaint_run, 31 * 16ms);
  EXPECT_FALSE(FindWindowW(nullptr, L"Shell window test"));
}

}  // namespace
}  // namespace veltrane::ui::shell
