#include "platform/overlay_transparency.h"

#include <windows.h>

#include <chrono>
#include <thread>
#include <vector>

namespace veltrane::platform {
namespace {

constexpr int search_rounds = 60;
constexpr std::chrono::milliseconds search_interval{100};
// Smaller windows (tool tips, the shell's helper windows) are not the overlay.
constexpr LONG min_side = 300;

struct OwnWindowSearch {
  std::vector<HWND> windows;
  DWORD process_id;
};

// Collects every visible top-level window of this process larger than 300 × 300, in
// enumeration order; goes on through all of them.
BOOL CALLBACK enum_own_windows_proc(HWND window, LPARAM param) {
  auto& search = *reinterpret_cast<OwnWindowSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search.process_id) return TRUE;
  if (IsWindowVisible(window) != 1) return TRUE;
  RECT rect;
  if (!GetWindowRect(window, &rect)) return TRUE;
  if (rect.right - rect.left > min_side && rect.bottom - rect.top > min_side) search.windows.push_back(window);
  return TRUE;
}

}  // namespace

void make_overlay_transparent() {
  const DWORD process_id = GetCurrentProcessId();
  for (int round = 0; round < search_rounds; ++round) {
    // The window is created after this thread starts: look only once it may exist.
    std::this_thread::sleep_for(search_interval);
    OwnWindowSearch search{{}, process_id};
    EnumWindows(enum_own_windows_proc, reinterpret_cast<LPARAM>(&search));
    if (search.windows.empty()) continue;
    HWND window = search.windows.front();
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
    SetWindowLongPtrW(window, GWL_EXSTYLE, style | WS_EX_LAYERED);
    // Black becomes see-through; the dots are never pure black.
    SetLayeredWindowAttributes(window, RGB(0, 0, 0), 0, LWA_COLORKEY);
    return;
  }
}

}  // namespace veltrane::platform
