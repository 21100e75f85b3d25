#include "platform/keyboard_input.h"

#include <windows.h>

namespace veltrane::platform {

void send_keyboard_event(const KeyboardEvent& event) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = event.virtual_key;
  input.ki.wScan = event.scan_code;
  input.ki.dwFlags = event.flags;
  input.ki.time = event.time;
  input.ki.dwExtraInfo = static_cast<ULONG_PTR>(event.extra_info);
  (void)SendInput(1, &input, sizeof(INPUT));
}

}  // namespace veltrane::platform
