#pragma once
// Windows only: what a test reads of a window on the screen from outside it.
#include <windows.h>

namespace veltrane::testing {

// The window's client area in pixels.
inline SIZE client_size(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return {r.right - r.left, r.bottom - r.top};
}

// The colour of the screen at a client point.
inline COLORREF screen_pixel(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  HDC screen = GetDC(nullptr);
  const COLORREF colour = GetPixel(screen, p.x, p.y);
  ReleaseDC(nullptr, screen);
  return colour;
}

}  // namespace veltrane::testing
