#pragma once
#include <cstdint>

namespace veltrane::platform {

// One keyboard event of the system's input stream, field for field as the system
// takes it (its INPUT record's keyboard part).
struct KeyboardEvent {
  std::uint16_t virtual_key = 0;
  std::uint16_t scan_code = 0;
  std::uint32_t flags = 0;
  std::uint32_t time = 0;
  std::uint64_t extra_info = 0;
  bool operator==(const KeyboardEvent&) const = default;
};

// Puts the event into the system's input stream with a call of its own. What the
// system makes of it is not reported: the sender goes on as if it had gone out.
void send_keyboard_event(const KeyboardEvent& event);

}  // namespace veltrane::platform
