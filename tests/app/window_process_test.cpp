// veltrane.exe's main window as a user meets it (a display is needed under Wine): its
// title, size and least size, screenshots of the Tracking tab and the Help
// window, closing, the restored position, and a second launch.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/eventually.h"
#include "support/screen.h"
#include "support/test_folder.h"

namespace veltrane::app {
namespace {

using namespace std::chrono_literals;
using veltrane::testing::Child;
using veltrane::testing::ChildResult;
using veltrane::testing::client_size;
using veltrane::testing::screen_pixel;

constexpr auto limit = 20s;

template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds within = limit) {
  return veltrane::testing::eventually(condition, within, 50ms);
}

HWND find_window() { return FindWindowW(nullptr, L"Veltrane"); }

RECT window_rect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

// The screen under the window's client area, as a 24-bit BMP beside the build's other artifacts.
std::filesystem::path artifacts() {
  const auto folder = veltrane::testing::bin_folder().parent_path() / "artifacts";
  std::filesystem::create_directories(folder);
  return folder;
}

bool save_screenshot(HWND hwnd, const std::filesystem::path& file) {
  RECT client{};
  GetClientRect(hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  const int w = client.right, h = client.bottom;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  const bool copied = BitBlt(memory, 0, 0, w, h, screen, origin.x, origin.y, SRCCOPY);
  SelectObject(memory, old);
  const int stride = (w * 3 + 3) & ~3;
  BITMAPFILEHEADER header{0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + stride * h),
                          0, 0, sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&header), sizeof header);
  out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  out.write(static_cast<const char*>(bits), static_cast<std::streamsize>(stride) * h);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return copied && out.good();
}

// The colour's distance from another, channel by channel at most.
int distance(COLORREF a, COLORREF b) {
  return std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                   std::abs(GetBValue(a) - GetBValue(b))});
}

void click_at(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  SetCursorPos(p.x, p.y);
  // A press too soon after the pointer arrives from outside can be lost.
  std::this_thread::sleep_for(150ms);
  INPUT inputs[2]{};
  inputs[0].type = inputs[1].type = INPUT_MOUSE;
  inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(1, &inputs[0], sizeof(INPUT));
  std::this_thread::sleep_for(100ms);
  SendInput(1, &inputs[1], sizeof(INPUT));
}

class MainWindowProcess : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(find_window()) << "a main window of another test is still open"; }

  veltrane::testing::ChildOptions options() const {
    auto o = sandbox.options();
    o.no_window = false;
    o.environment[L"LOCALAPPDATA"] = (folder.path() / "local").wstring();
    return o;
  }
  std::unique_ptr<Child> open_window(HWND& hwnd) {
    auto child = Child::start(exe, options());
    hwnd = nullptr;
    EXPECT_TRUE(eventually([&] { return (hwnd = find_window()) != nullptr && IsWindowVisible(hwnd); }))
        << child->err_so_far();
    // Its first frame drawn (the top bar's card fill) before a test moves or resizes it:
    // under Wine a resize sent while the window was still coming up has been lost.
    if (hwnd) {
      EXPECT_TRUE(eventually([&] { return screen_pixel(hwnd, 300, 4) == RGB(26, 29, 39); }))
          << child->err_so_far();
    }
    return child;
  }
  ChildResult close(Child& child, HWND hwnd) {
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    return child.wait(limit);
  }

  veltrane::testing::TestFolder folder;
  veltrane::testing::ProcessSandbox sandbox{folder.path()};
  std::filesystem::path exe = sandbox.add_from_bin("veltrane.exe");
};

TEST_F(MainWindowProcess, OpensAt520By480KeepsItsLeastSizeAndClosesWith0) {
  HWND hwnd = nullptr;
  auto child = open_window(hwnd);
  ASSERT_TRUE(hwnd);
  const SIZE size = client_size(hwnd);
  EXPECT_EQ(size.cx, 520);
  EXPECT_EQ(size.cy, 480);
  // The icon cannot be read from another process under Wine; the shell's own test reads it.
  EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_THICKFRAME) << "resizable";

  // The first frames: the top bar's card fill, the panel's fill below it.
  EXPECT_TRUE(eventually([&] { return screen_pixel(hwnd, 300, 4) == RGB(26, 29, 39); }));
  EXPECT_EQ(screen_pixel(hwnd, 300, 300), RGB(15, 17, 23));
  EXPECT_TRUE(save_screenshot(hwnd, artifacts() / "main-window-tracking.bmp"));

  // Help, from the top bar's right end.
  click_at(hwnd, size.cx - 12 - 25, 18);
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(save_screenshot(hwnd, artifacts() / "main-window-help.bmp"));

  // Smaller than the least size is refused.
  RECT outer = window_rect(hwnd);
  SetWindowPos(hwnd, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_TRUE(eventually([&] { return client_size(hwnd).cx == 480 && client_size(hwnd).cy == 420; }))
      << client_size(hwnd).cx << "x" << client_size(hwnd).cy;
  SetWindowPos(hwnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER);

  const ChildResult result = close(*child, hwnd);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0u) << result.err;
  EXPECT_FALSE(find_window());
}

TEST_F(MainWindowProcess, TheNextRunRestoresAMovedWindowFromTheUsersOwnFile) {
  HWND hwnd = nullptr;
  auto first = open_window(hwnd);
  ASSERT_TRUE(hwnd);
  SetWindowPos(hwnd, nullptr, 211, 157, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  const RECT moved = window_rect(hwnd);
  ASSERT_EQ(moved.left, 211);
  EXPECT_EQ(close(*first, hwnd).exit_code, 0u);
  // Per user, named after the program; nothing in the working folder or beside the exe.
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "local" / "Veltrane" / "Veltrane.ini"));
  EXPECT_FALSE(std::filesystem::exists(sandbox.folder() / "imgui.ini"));

  auto second = open_window(hwnd);
  ASSERT_TRUE(hwnd);
  const RECT restored = window_rect(hwnd);
  EXPECT_EQ(restored.left, moved.left);
  EXPECT_EQ(restored.top, moved.top);
  EXPECT_EQ(client_size(hwnd).cx, 520);
  EXPECT_EQ(close(*second, hwnd).exit_code, 0u);
}

TEST_F(MainWindowProcess, ASecondLaunchSaysSoExitsWith0AndLeavesTheFirstsLog) {
  HWND hwnd = nullptr;
  auto first = open_window(hwnd);
  ASSERT_TRUE(hwnd);
  const auto log = sandbox.temp() / "veltrane.log";
  const std::string before = veltrane::testing::read_file(log);
  const auto written = std::filesystem::last_write_time(log);

  const ChildResult second = veltrane::testing::run_child(exe, options(), limit);
  EXPECT_FALSE(second.timed_out);
  EXPECT_EQ(second.exit_code, 0u);
  EXPECT_EQ(second.err, "Veltrane is already running.\n");
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(veltrane::testing::read_file(log), before);
  EXPECT_EQ(std::filesystem::last_write_time(log), written);
  EXPECT_EQ(find_window(), hwnd);
  EXPECT_EQ(close(*first, hwnd).exit_code, 0u);
}

// The scale of the prefix's display: 144 DPI, read by the next process started.
class DisplayDpi {
 public:
  explicit DisplayDpi(DWORD dpi) {
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
    DWORD value = 0, size = sizeof value, type = 0;
    if (RegQueryValueExW(key_, L"LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
        type == REG_DWORD) {
      previous_ = value;
    }
    RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
  }
  ~DisplayDpi() {
    if (previous_) RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*previous_), sizeof(DWORD));
    else RegDeleteValueW(key_, L"LogPixels");
    RegCloseKey(key_);
  }

 private:
  HKEY key_ = nullptr;
  std::optional<DWORD> previous_;
};

TEST_F(MainWindowProcess, At144DpiEverySizeIsScaledByOneAndAHalf) {
  DisplayDpi dpi(144);
  HWND hwnd = nullptr;
  auto child = open_window(hwnd);
  ASSERT_TRUE(hwnd);
  const SIZE size = client_size(hwnd);
  EXPECT_EQ(size.cx, 780);
  EXPECT_EQ(size.cy, 720);
  // The 36-point top bar is 54 pixels high.
  EXPECT_TRUE(eventually([&] { return screen_pixel(hwnd, 400, 50) == RGB(26, 29, 39); }));
  EXPECT_EQ(screen_pixel(hwnd, 400, 60), RGB(15, 17, 23));
  EXPECT_TRUE(save_screenshot(hwnd, artifacts() / "main-window-144dpi.bmp"));
  EXPECT_EQ(close(*child, hwnd).exit_code, 0u);
}



// The user's own file of the window: its text, and the numbers after a key in it.
class UsersFile {
 public:
  explicit UsersFile(std::filesystem::path path) : path_(std::move(path)) {}
  void write(const std::string& text) const {
    std::filesystem::create_directories(path_.parent_path());
    std::ofstream(path_, std::ios::binary) << text;
  }
  std::string text() const { return veltrane::testing::read_file(path_); }
  // "Size=472,444" in the section as two numbers; absent when not there.
  std::optional<std::pair<int, int>> pair(const std::string& section, const std::string& key) const {
    const std::string all = text();
    const auto at = all.find(section);
    if (at == std::string::npos) return std::nullopt;
    const auto line = all.find("\n" + key + "=", at);
    if (line == std::string::npos) return std::nullopt;
    int a = 0, b = 0;
    if (std::sscanf(all.c_str() + line + key.size() + 2, "%d,%d", &a, &b) != 2) return std::nullopt;
    return std::make_pair(a, b);
  }
  void remove() const { std::filesystem::remove(path_); }

 private:
  std::filesystem::path path_;
};

class PlacementProcess : public MainWindowProcess {
 protected:
  UsersFile ini{folder.path() / "local" / "Veltrane" / "Veltrane.ini"};

  // A checked warm-up click (a fresh window may stall on its first input): the Settings
  // tab, whose caption then shows the accent underline.
  void show_settings(HWND hwnd, float scale) {
    const int x = static_cast<int>(122 * scale);
    click_at(hwnd, x, static_cast<int>(18 * scale));
    EXPECT_TRUE(eventually([&] {
      return distance(screen_pixel(hwnd, x, static_cast<int>(std::lround(32 * scale))), RGB(0, 188, 212)) < 40 ||
             distance(screen_pixel(hwnd, x, static_cast<int>(std::lround(32 * scale)) - 1), RGB(0, 188, 212)) < 40;
    })) << "the Settings tab did not open";
  }
  // The Help window's title in accent at the left, just below the top bar.
  static bool help_title_shown(HWND hwnd, float scale) {
    for (int y = static_cast<int>(40 * scale); y < static_cast<int>(55 * scale); ++y) {
      for (int x = 0; x < static_cast<int>(80 * scale); ++x) {
        if (distance(screen_pixel(hwnd, x, y), RGB(0, 188, 212)) < 40) return true;
      }
    }
    return false;
  }
  // The Help button at the top bar's right end, after the warm-up.
  void open_help(HWND hwnd, float scale) {
    show_settings(hwnd, scale);
    click_at(hwnd, client_size(hwnd).cx - static_cast<int>(37 * scale), static_cast<int>(18 * scale));
    EXPECT_TRUE(eventually([&] { return help_title_shown(hwnd, scale); })) << "the Help window did not open";
  }
  // Closes the window; the process ends with 0 (else its output tells why).
  void expect_closed(Child& child, HWND hwnd) {
    const ChildResult result = close(child, hwnd);
    EXPECT_EQ(result.exit_code, 0u) << result.err;
  }
  // Resizes the window so its client area is the size.
  static void resize_client(HWND hwnd, SIZE client) {
    const RECT outer = window_rect(hwnd);
    const SIZE now = client_size(hwnd);
    SetWindowPos(hwnd, nullptr, 0, 0, (outer.right - outer.left) + client.cx - now.cx,
                 (outer.bottom - outer.top) + client.cy - now.cy, SWP_NOMOVE | SWP_NOZORDER);
  }
};

// Saved at one scale, the window and the Help window come back at the other with the
// same size in points; the window's place stays in pixels.
TEST_F(PlacementProcess, TheSizeInPointsSurvivesAChangeOfScaleEitherWay) {
  struct Case {
    DWORD from, to;
  };
  for (const Case c : {Case{144, 96}, Case{96, 144}}) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to) + " dpi");
    ini.remove();
    const float from = c.from / 96.0f, to = c.to / 96.0f;
    std::pair<int, int> help_saved;
    RECT placed{};
    {
      DisplayDpi dpi(c.from);
      HWND hwnd = nullptr;
      auto child = open_window(hwnd);
      ASSERT_TRUE(hwnd);
      SetWindowPos(hwnd, nullptr, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      resize_client(hwnd, {static_cast<LONG>(600 * from), static_cast<LONG>(500 * from)});
      ASSERT_TRUE(eventually([&] { return client_size(hwnd).cx == static_cast<LONG>(600 * from); }));
      placed = window_rect(hwnd);
      open_help(hwnd, from);
      expect_closed(*child, hwnd);
      const auto help = ini.pair("[Window][Help]", "Size");
      ASSERT_TRUE(help) << "the Help window did not open:\n" << ini.text();
      help_saved = *help;
    }
    DisplayDpi dpi(c.to);
    HWND hwnd = nullptr;
    auto child = open_window(hwnd);
    ASSERT_TRUE(hwnd);
    const SIZE size = client_size(hwnd);
    EXPECT_NEAR(size.cx, 600 * to, 1.0);
    EXPECT_NEAR(size.cy, 500 * to, 1.0);
    EXPECT_EQ(window_rect(hwnd).left, placed.left);
    EXPECT_EQ(window_rect(hwnd).top, placed.top);
    expect_closed(*child, hwnd);
    const auto help = ini.pair("[Window][Help]", "Size");
    ASSERT_TRUE(help) << ini.text();
    EXPECT_NEAR(help->first, help_saved.first * to / from, 1.0);
    EXPECT_NEAR(help->second, help_saved.second * to / from, 1.0);
  }
}

// A file of an earlier build holds pixels only: they are taken as they stand at the
// scale of the launch.
TEST_F(PlacementProcess, AnEarlierBuildsFileIsReadAsPixelsAtTheLaunchScale) {
  ini.write("[Window][Help]\nPos=24,48\nSize=472,477\nCollapsed=0\n\n"
            "[Shell][Placement]\nRect=100,90,900,790\nMaximized=0\n\n");
  DisplayDpi dpi(144);
  HWND hwnd = nullptr;
  auto child = open_window(hwnd);
  ASSERT_TRUE(hwnd);
  const RECT r = window_rect(hwnd);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 90);
  EXPECT_EQ(r.right - r.left, 800);
  EXPECT_EQ(r.bottom - r.top, 700);
  expect_closed(*child, hwnd);
  // Written again in the new form: the same pixels, now with their points and scale.
  const auto help = ini.pair("[Window][Help]", "Size");
  ASSERT_TRUE(help);
  EXPECT_EQ(*help, std::make_pair(472, 477));
  EXPECT_NE(ini.text().find("Scale=1.5"), std::string::npos) << ini.text();
}

// A Help window saved far off the top left comes back inside, below the top bar.
TEST_F(PlacementProcess, AHelpWindowRestoredFromABadFileComesBackInside) {
  ini.write("[Window][Help]\nPos=-3000,-3000\nSize=472,477\nCollapsed=0\n\n");
  HWND hwnd = nullptr;
  auto child = open_window(hwnd);
  ASSERT_TRUE(hwnd);
  // Its title in accent at the left of the area below the bar.
  open_help(hwnd, 1.0f);
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(save_screenshot(hwnd, artifacts() / "help-restored-from-bad-ini.bmp"));
  expect_closed(*child, hwnd);
  EXPECT_EQ(ini.pair("[Window][Help]", "Pos"), std::make_pair(0, 36)) << ini.text();
  EXPECT_EQ(ini.pair("[Window][Help]", "Size"), std::make_pair(472, 444)) << ini.text();
}

// The longest hover text, over the last box of the Settings tab scrolled to its end.
TEST_F(PlacementProcess, TheLongestHoverTextWrapsInsideTheWindow) {
  HWND hwnd = nullptr;
  auto child = open_window(hwnd);
  ASSERT_TRUE(hwnd);
  const SIZE size = client_size(hwnd);
  show_settings(hwnd, 1.0f);
  // Scrolled to the end with the wheel over the panel.
  POINT over{size.cx / 2, size.cy / 2};
  ClientToScreen(hwnd, &over);
  SetCursorPos(over.x, over.y);
  std::this_thread::sleep_for(100ms);
  for (int i = 0; i < 30; ++i) {
    INPUT wheel{};
    wheel.type = INPUT_MOUSE;
    wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
    wheel.mi.mouseData = static_cast<DWORD>(-WHEEL_DELTA);
    SendInput(1, &wheel, sizeof(INPUT));
    std::this_thread::sleep_for(20ms);
  }
  std::this_thread::sleep_for(300ms);
  // The lowest check box of the tab ("Only when Star Citizen is focused"): the last
  // square of card_fill in the column of the boxes, from the bottom up.
  int bottom = -1;
  for (int y = size.cy - 1; y > 60 && bottom < 0; --y) {
    if (screen_pixel(hwnd, 28, y) == RGB(26, 29, 39)) bottom = y;
  }
  ASSERT_GT(bottom, 0) << "no check box found";
  // The pointer off every control while the region is looked at first.
  POINT aside{size.cx - 3, 40};
  ClientToScreen(hwnd, &aside);
  SetCursorPos(aside.x, aside.y);
  std::this_thread::sleep_for(300ms);
  const int y = bottom - 12;
  // The region above the box, before and while the pointer rests on the box's caption.
  auto region = [&] {
    std::vector<COLORREF> seen;
    for (int py = std::max(40, y - 160); py < y - 8; py += 4) {
      for (int px = 4; px < size.cx - 4; px += 4) seen.push_back(screen_pixel(hwnd, px, py));
    }
    return seen;
  };
  const std::vector<COLORREF> before = region();
  POINT caption{120, y};
  ClientToScreen(hwnd, &caption);
  SetCursorPos(caption.x, caption.y);
  std::this_thread::sleep_for(600ms);
  EXPECT_TRUE(save_screenshot(hwnd, artifacts() / "hover-text-longest.bmp"));
  const std::vector<COLORREF> during = region();
  int light = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    light += before[i] != during[i] && distance(during[i], RGB(224, 228, 240)) < 60;
  }
  // The hover text's letters above the pointer, where there is no room below it.
  EXPECT_GT(light, 20) << "no hover text above the pointer";
  expect_closed(*child, hwnd);
}
}  // namespace
}  // namespace veltrane::app
