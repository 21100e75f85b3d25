// The overlay's transparency thread against real windows of this process.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/overlay_transparency.h"

namespace veltrane::platform {
namespace {

// TestWindows owns every window its popup() creates. The constructor registers a class whose
// procedure is DefWindowProcW. The destructor destroys each recorded handle and then unregisters
// the class, so no test window outlives the test.
class TestWindows {
 public:
  TestWindows() {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = class_name;
    RegisterClassW(&window_class);
  }
  ~TestWindows() {
    for (HWND window : windows_) DestroyWindow(window);
    UnregisterClassW(class_name, GetModuleHandleW(nullptr));
  }
  // This creates a caption-less popup at the screen origin, visible only when asked. The handle is
  // recorded even if it is null, and the test's ASSERT catches a failed creation.
  HWND popup(int width, int height, bool visible) {
    HWND window = CreateWindowExW(0, class_name, L"overlay test", WS_POPUP | (visible ? WS_VISIBLE : 0), 0, 0, width,
                                  height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    windows_.push_back(window);
    return window;
  }

 private:
  static constexpr const wchar_t* class_name = L"VeltraneOverlayTransparencyTest";
  std::vector<HWND> windows_;
};

bool layered(HWND window) { return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0; }

// Each of the other three windows misses exactly one condition: hidden is not visible, narrow is
// exactly 300 wide and low is exactly 300 tall.
TEST(OverlayTransparency, KeysTheFirstVisibleOwnWindowLargerThan300OnBlack) {
  TestWindows windows;
  HWND big = windows.popup(301, 301, true);
  HWND hidden = windows.popup(800, 600, false);
  HWND narrow = windows.popup(300, 600, true);  // exactly 300 is not larger
  HWND low = windows.popup(600, 300, true);
  ASSERT_TRUE(big && hidden && narrow && low);

  // The checks follow directly, so the test relies on the keying having been applied by the time
  // this call returns.
  make_overlay_transparent();

  ASSERT_TRUE(layered(big));
  // The outputs start at values that cannot pass the checks, so a call that leaves them unwritten
  // fails.
  COLORREF key = 1;
  BYTE alpha = 1;
  DWORD flags = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(big, &key, &alpha, &flags));
  EXPECT_EQ(key, RGB(0, 0, 0));
  EXPECT_EQ(flags, static_cast<DWORD>(LWA_COLORKEY));
  for (HWND other : {hidden, narrow, low}) EXPECT_FALSE(layered(other));
}

}  // namespace
}  // namespace veltrane::platform
