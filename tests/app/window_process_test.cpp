// veltrane.exe's main window as a user meets it (a display is needed under Wine): its
// title, size and least size, screenshots of the Tracking tab and the Help
// window, closing, the restored position, and a second launch.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/eventually.h"
#include "support/test_folder.h"

namespace veltrane::app {
namespace {

using namespace std::chrono_literals;
using veltrane::testing::Child;
using veltrane::testing::ChildResult;

constexpr auto limit = 20s;

template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds within = limit) {
  return veltrane::testing::eventually(condition, within, 50ms);
}

HWND find_window() { return FindWindowW(nullptr, L"Veltrane"); }

SIZE client_size(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return {r.right - r.left, r.bottom - r.top};
}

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

// The colour of the screen at a client point.
COLORREF pixel(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  HDC screen = GetDC(nullptr);
  const COLORREF colour = GetPixel(screen, p.x, p.y);
  ReleaseDC(nullptr, screen);
  return colour;
}

void click_at(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  SetCursorPos(p.x, p.y);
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
  EXPECT_TRUE(eventually([&] { return pixel(hwnd, 300, 4) == RGB(26, 29, 39); }));
  EXPECT_EQ(pixel(hwnd, 300, 300), RGB(15, 17, 23));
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
  EXPECT_TRUE(eventually([&] { return pixel(hwnd, 400, 50) == RGB(26, 29, 39); }));
  EXPECT_EQ(pixel(hwnd, 400, 60), RGB(15, 17, 23));
  EXPECT_TRUE(save_screenshot(hwnd, artifacts() / "main-window-144dpi.bmp"));
  EXPECT_EQ(close(*child, hwnd).exit_code, 0u);
}

}  // namespace
}  // namespace veltrane::app
