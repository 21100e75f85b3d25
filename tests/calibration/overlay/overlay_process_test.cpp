// veltrane.exe --calibrate under a display: the window, its styles, its placement, and
// whole runs driven the way a user and a tracker would, through injected input and
// the raw-pose mapping.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../run/run_fixtures.h"
#include "calibration/overlay/overlay_state.h"
#include "calibration/overlay/screens.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/test_folder.h"
#include "tracking/pipeline/raw_pose.h"

namespace veltrane::calibration::overlay {
namespace {

using namespace std::chrono_literals;
using tracking::pipeline::RawPoseMapping;
using veltrane::testing::Child;

constexpr const wchar_t* overlay_title = L"Veltrane Calibration";

using veltrane::testing::eventually;

RECT screen_rect() { return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

bool same_rect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void press_key(WORD key) {
  INPUT keys[2] = {};
  keys[0].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = key;  // Wine hands scan-code-only events on with a virtual key of 0
  keys[1] = keys[0];
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, keys, sizeof(INPUT));
}

// One mouse event; `at` is used by absolute moves only.
void send_mouse(DWORD flags, Point at) {
  const RECT screen = screen_rect();
  INPUT event{};
  event.type = INPUT_MOUSE;
  event.mi.dx = static_cast<LONG>(at.x * 65535.0f / static_cast<float>(screen.right - 1));
  event.mi.dy = static_cast<LONG>(at.y * 65535.0f / static_cast<float>(screen.bottom - 1));
  event.mi.dwFlags = flags;
  SendInput(1, &event, sizeof(INPUT));
}

// The whole screen as a 24-bit BMP, kept beside the tests as a build artifact.
void save_screenshot(const std::filesystem::path& path) {
  const RECT screen = screen_rect();
  const int width = screen.right;
  const int height = screen.bottom;
  HDC screen_dc = GetDC(nullptr);
  HDC memory_dc = CreateCompatibleDC(screen_dc);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory_dc, bitmap);
  BitBlt(memory_dc, 0, 0, width, height, screen_dc, 0, 0, SRCCOPY);
  GdiFlush();
  const DWORD row = static_cast<DWORD>((width * 3 + 3) & ~3);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  file.bfSize = file.bfOffBits + row * static_cast<DWORD>(height);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  out.write(static_cast<const char*>(bits), static_cast<std::streamsize>(row) * height);
  SelectObject(memory_dc, previous);
  DeleteObject(bitmap);
  DeleteDC(memory_dc);
  ReleaseDC(nullptr, screen_dc);
}

// Screenshots are kept beside the build's other artifacts.
std::filesystem::path artifacts() {
  const auto folder = veltrane::testing::bin_folder().parent_path() / "artifacts";
  std::filesystem::create_directories(folder);
  return folder;
}

// The mean of a dot's buffered poses, all the same, may differ from that pose in the
// last bits of a float: the file's values are compared to the example's within that.
void expect_example_calibration(const std::filesystem::path& path) {
  const auto saved = read_calibration_file(path);
  ASSERT_TRUE(saved.has_value()) << veltrane::testing::read_file(path);
  const auto expected = parse_calibration(calibration::test_runs::example_calibration_text);
  for (const auto& field : calibration_fields) {
    EXPECT_NEAR((*saved).*field.value, (*expected).*field.value, 1e-5f) << field.key;
  }
}

class OverlayProcess : public ::testing::Test {
 protected:
  void start() {
    // No pose the overlay would buffer or hold still on before the test looks at a dot.
    tracker.write({100.0f, 0.0f, 0.0f});
    child = Child::start(exe, sandbox.options({L"--calibrate"}));
    ASSERT_TRUE(child);
    ASSERT_TRUE(eventually([&] { return (window = FindWindowW(nullptr, overlay_title)) != nullptr; }, 20s));
    // Placed over its monitor by its first frames.
    ASSERT_TRUE(eventually(
        [&] {
          RECT rect;
          return GetWindowRect(window, &rect) && same_rect(rect, screen_rect());
        },
        10s));
    SetForegroundWindow(window);
    ASSERT_NO_FATAL_FAILURE(warm_up_pointer());
  }

  // The overlay's thread holds the pointer from the press it has taken until the release
  // it has taken.
  bool captured() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndCapture == window;
  }
  bool answering() const {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result) != 0;
  }

  // A left click on the screen point, as a hand would: the pointer arrives, the button
  // goes down, then up, each sent once the overlay has taken the one before it. The
  // toolkit hands the press to a frame a frame or two after the overlay has taken it:
  // the click returns a while after that, well inside the time the next dot takes to
  // settle, so that no pose sent after it reaches the dot it captured.
  void click_at(Point at) {
    send_mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, at);
    std::this_thread::sleep_for(60ms);
    send_mouse(MOUSEEVENTF_LEFTDOWN, {});
    ASSERT_TRUE(eventually([&] { return captured(); }, 5s));
    send_mouse(MOUSEEVENTF_LEFTUP, {});
    ASSERT_TRUE(eventually([&] { return !captured(); }, 5s));
    std::this_thread::sleep_for(250ms);
  }

  // Under Wine the first pointer input a freshly shown window gets holds its thread up
  // for a second or so while the display driver readies the window, and a click sent then
  // comes late, once the next pose is buffered, or never: every click of the run would
  // then land on the dot after its own. The pointer is brought over the window first and
  // one click that captures nothing (no usable pose) is spent; the run starts once the
  // overlay has taken the pointer on that press, let it go and answers messages again.
  void warm_up_pointer() {
    send_mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, {10.0f, 500.0f});
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(answering());
    ASSERT_NO_FATAL_FAILURE(click_at({10.0f, 500.0f}));
    ASSERT_TRUE(answering());
  }

  // Looks at each dot as the tracker reports it and clicks it once it has settled. The
  // look follows the capture before it inside the time the dot takes to settle, so none
  // of the previous pose is buffered for it. The press is sent just after that time, and
  // so taken long before holding still would capture the dot by itself.
  void look_and_click(const std::vector<CalibrationSample>& looks) {
    const RECT screen = screen_rect();
    const Rect panel{0.0f, 0.0f, static_cast<float>(screen.right), static_cast<float>(screen.bottom)};
    for (const auto& look : looks) {
      tracker.write({look.yaw, look.pitch, look.roll});
      std::this_thread::sleep_for(settle_time + 50ms);
      ASSERT_NO_FATAL_FAILURE(click_at(dot_position(panel, look.dot)));
    }
  }

  // From the rejection screen: Space, then the example run, which the overlay accepts,
  // saves and closes itself on.
  void space_and_the_example_run() {
    tracker.write({100.0f, 0.0f, 0.0f});
    press_key(VK_SPACE);
    // The first dot settles from the frame that takes Space: the first click must not
    // come before, however late that frame is.
    std::this_thread::sleep_for(500ms);
    ASSERT_NO_FATAL_FAILURE(look_and_click(calibration::test_runs::example_samples()));
    const auto result = child->wait(10s);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0u);
    EXPECT_EQ(result.out + result.err, "");
    expect_example_calibration(file("calibration.json"));
  }

  std::filesystem::path file(const char* name) const { return sandbox.folder() / name; }

  veltrane::testing::TestFolder folder;
  veltrane::testing::ProcessSandbox sandbox{folder.path()};
  std::filesystem::path exe = sandbox.add_from_bin("veltrane.exe");
  RawPoseMapping tracker = RawPoseMapping::create();
  std::unique_ptr<Child> child;
  HWND window = nullptr;
};

TEST_F(OverlayProcess, ATopmostPopupOverTheScreenKeyedOnBlackThatEscapeCloses) {
  ASSERT_NO_FATAL_FAILURE(start());
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & WS_CAPTION);
  EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);

  // The style and the colour key are set one after the other by the overlay's thread.
  COLORREF key = 1;
  BYTE alpha = 1;
  DWORD flags = 0;
  ASSERT_TRUE(eventually(
      [&] {
        return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0 &&
               GetLayeredWindowAttributes(window, &key, &alpha, &flags) && flags != 0;
      },
      2s));
  EXPECT_EQ(key, RGB(0, 0, 0));
  EXPECT_EQ(flags, static_cast<DWORD>(LWA_COLORKEY));

  std::this_thread::sleep_for(300ms);
  save_screenshot(artifacts() / "overlay-dots.bmp");

  press_key(VK_ESCAPE);
  const auto result = child->wait(10s);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0u);
  EXPECT_EQ(result.out + result.err, "");
  EXPECT_FALSE(std::filesystem::exists(file("calibration.json")));
}

TEST_F(OverlayProcess, AnAcceptedRunSavesItsFilesAndClosesItself) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(look_and_click(calibration::test_runs::example_samples()));
  const auto result = child->wait(10s);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0u);
  expect_example_calibration(file("calibration.json"));
  EXPECT_EQ(veltrane::testing::read_file(file("calibration_samples.txt")),
            calibration::test_runs::example_samples_report);
  EXPECT_FALSE(std::filesystem::exists(file("calibration_debug.txt")));
}

TEST_F(OverlayProcess, ARejectedRunLeavesItsReportAndSpaceStartsAgain) {
  ASSERT_NO_FATAL_FAILURE(start());
  auto reversed = calibration::test_runs::example_samples();
  reversed[4].yaw = -40.3f;
  reversed[5].yaw = -41.9f;
  ASSERT_NO_FATAL_FAILURE(look_and_click(reversed));
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(file("calibration_debug.txt")); }, 5s));
  EXPECT_TRUE(veltrane::testing::read_file(file("calibration_debug.txt"))
                  .starts_with("calibration rejected: Left and right look reversed - face the screen and look at "
                               "each dot\nsamples:\n"));
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(child->running());  // the rejection screen waits

  space_and_the_example_run();
}

// calibration.json cannot be written where a folder of that name stands: the run ends
// on the rejection screen, not as complete, and Space starts again.
TEST_F(OverlayProcess, ARunThatCannotBeSavedIsRejectedAndSpaceStartsAgain) {
  std::filesystem::create_directory(file("calibration.json"));
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(look_and_click(calibration::test_runs::example_samples()));
  // The samples report is written once the save has failed.
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(file("calibration_samples.txt")); }, 5s));
  EXPECT_EQ(veltrane::testing::read_file(file("calibration_samples.txt")),
            calibration::test_runs::example_samples_report);
  std::this_thread::sleep_for(2s);  // past the accepted run's close delay
  EXPECT_TRUE(child->running());    // the rejection screen waits
  save_screenshot(artifacts() / "overlay-not-saved.bmp");
  EXPECT_FALSE(std::filesystem::exists(file("calibration_debug.txt")));
  EXPECT_TRUE(std::filesystem::is_directory(file("calibration.json")));

  std::filesystem::remove(file("calibration.json"));
  space_and_the_example_run();
  EXPECT_FALSE(std::filesystem::exists(file("calibration_debug.txt")));
}

}  // namespace
}  // namespace veltrane::calibration::overlay
