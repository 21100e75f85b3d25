#include "platform/hotkey.h"

#include <windows.h>

namespace veltrane::platform {

bool register_thread_hotkey(int id, std::uint32_t modifiers, std::uint32_t virtual_key) {
  return RegisterHotKey(nullptr, id, modifiers, virtual_key) != 0;
}

bool wait_for_hotkey_message() {
  MSG message;
  for (;;) {
    // 0 is the end of the loop; -1 a failure that would repeat on every call.
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) return false;
    if (message.message == WM_HOTKEY) return true;
  }
}

}  // namespace veltrane::platform
