/*
 * Test helper that runs a window on a thread it starts itself and records its key messages for the
 * test thread. run() creates the window, publishes it under the mutex and then pumps messages.
 * procedure() appends each key message under the same mutex and notifies `changed_`. The
 * constructor, wait_for and wait_for_count all block on that condition variable. The destructor
 * posts WM_CLOSE, which ends the message loop so the thread can be joined.
 */
#pragma once
// A window of the test's own in the foreground, on a thread of its own, that keeps the
// key messages it receives: injected scan-code events reach it as WM_KEYDOWN and
// WM_KEYUP with the scan code in bits 16 to 23 of lParam.
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "support/eventually.h"

namespace veltrane::wink::testing {

// operator== compares all three fields, so key_down and key_up (virtual key 0) match only messages
// whose wParam is 0.
struct KeyMessage {
  bool down;
  unsigned scan_code;
  WPARAM virtual_key;
  bool operator==(const KeyMessage&) const = default;
};

inline KeyMessage key_down(unsigned scan_code) { return {true, scan_code, 0}; }
inline KeyMessage key_up(unsigned scan_code) { return {false, scan_code, 0}; }

class KeyWindow {
 public:
  // Waits at most 20 s for run() to publish the window or report failure; handle() is null if
  // creation failed.
  KeyWindow() {
    thread_ = std::thread([this] { run(); });
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(20), [&] { return window_ != nullptr || failed_; });
  }
  // DefWindowProcW turns WM_CLOSE into destruction, WM_DESTROY posts the quit, and run() returns;
  // without a window run() has already returned.
  ~KeyWindow() {
    if (window_ != nullptr) PostMessageW(window_, WM_CLOSE, 0, 0);
    thread_.join();
  }
  KeyWindow(const KeyWindow&) = delete;
  KeyWindow& operator=(const KeyWindow&) = delete;

  HWND handle() const { return window_; }

  // Brings the window to the front and waits (with a limit) until it is there.
  bool bring_to_front() {
    // Asks again on every try, every 20 ms for up to 20 s, until the window really is in front.
    return veltrane::testing::eventually(
        [&] {
          SetForegroundWindow(window_);
          return GetForegroundWindow() == window_;
        },
        std::chrono::seconds(20), std::chrono::milliseconds(20));
  }

  std::vector<KeyMessage> messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }

  // Waits until the messages received satisfy the condition, for at most the limit.
  bool wait_for(const std::function<bool(const std::vector<KeyMessage>&)>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    std::unique_lock lock(mutex_);
    // The condition is checked under the lock before any wait, so one that already holds returns
    // true at once.
    return changed_.wait_for(lock, limit, [&] { return condition(messages_); });
  }
  bool wait_for_count(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    return wait_for([count](const std::vector<KeyMessage>& m) { return m.size() >= count; }, limit);
  }

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<KeyWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
      case WM_KEYDOWN:
      case WM_KEYUP:
      case WM_SYSKEYDOWN:
      case WM_SYSKEYUP:
        // Key messages that arrive before `this` is stored in GWLP_USERDATA are dropped.
        if (self != nullptr) {
          const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
          std::lock_guard lock(self->mutex_);
          // Bits 16 to 23 of lParam: 0x002A0001 gives scan code 0x2A, 42. WM_SYSKEY* count as down
          // and up too.
          self->messages_.push_back({down, static_cast<unsigned>((lparam >> 16) & 0xFF), wparam});
          self->changed_.notify_all();
        }
        return 0;
      case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
      default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
  }

  void run() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = instance;
    window_class.lpszClassName = L"VeltraneKeyWindow";
    RegisterClassW(&window_class);
    const HWND window = CreateWindowExW(0, L"VeltraneKeyWindow", L"keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                                        320, 240, nullptr, nullptr, instance, nullptr);
    {
      std::lock_guard lock(mutex_);
      // Sets failed_ so the constructor's wait ends even when no window exists.
      if (window == nullptr) failed_ = true;
      window_ = window;
      // Stored before the notify, so procedure() finds its object from the first recorded key on.
      if (window != nullptr) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    changed_.notify_all();
    if (window == nullptr) return;
    ShowWindow(window, SW_SHOW);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<KeyMessage> messages_;
  HWND window_ = nullptr;
  bool failed_ = false;
  std::thread thread_;
};

}  // namespace veltrane::wink::testing
