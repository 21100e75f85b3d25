#include "platform/mouse_buttons.h"

#include <windows.h>

namespace veltrane::platform {

std::uint16_t right_button_async_state() { return static_cast<std::uint16_t>(GetAsyncKeyState(VK_RBUTTON)); }

}  // namespace veltrane::platform
