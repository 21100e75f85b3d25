// A program with one window that it brings to the front. Copied under a test's chosen
// name (StarCitizen.exe, say), it stands for the program the user has in front; it
// says "foreground" on standard error once its window is there and ends after a
// minute at the latest (the test ends it sooner).
#include <windows.h>

#include <cstdio>

namespace {

constexpr UINT_PTR give_up_timer = 1;
constexpr UINT life_ms = 60'000;
// The window comes to the front while its messages are handled: it looks again this often.
constexpr UINT_PTR front_timer = 2;
constexpr UINT front_check_ms = 20;
bool announced = false;

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_TIMER && wparam == front_timer) {
    if (GetForegroundWindow() == window) {
      if (!announced) {
        std::fputs("foreground\n", stderr);
        std::fflush(stderr);
        announced = true;
      }
    } else {
      SetForegroundWindow(window);
    }
    return 0;
  }
  if (message == WM_TIMER || message == WM_CLOSE) {
    DestroyWindow(window);
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int main() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = L"VeltraneForeground";
  RegisterClassW(&window_class);
  const HWND window = CreateWindowExW(0, L"VeltraneForeground", L"foreground", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50,
                                      50, 320, 240, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  SetTimer(window, give_up_timer, life_ms, nullptr);
  SetTimer(window, front_timer, front_check_ms, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
