#pragma once
// What native tests may ask of the stand-ins for the keyboard, the mouse and the
// foreground window: the stand-in records key events and reports what a test set.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/keyboard_input.h"

namespace veltrane::platform::standin {

// Every keyboard event sent, oldest first, and forgetting them.
std::vector<KeyboardEvent> recorded_keyboard_events();
void clear_recorded_keyboard_events();

// What right_button_async_state reports from now on (0 at the start).
void set_right_button_state(std::uint16_t state);

// What foreground_process_image reports from now on (absent at the start).
void set_foreground_process_image(std::optional<std::u16string> image);

}  // namespace veltrane::platform::standin
