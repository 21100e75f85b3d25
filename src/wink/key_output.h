#pragma once
// The wink keys as scan-code events in the system's input stream, and the record of
// the keys that are down: the process can end with threads still running, and a key
// that a worker holds would then stay down in the system. The entry point lets go of
// every recorded key before the process ends.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/keyboard_input.h"

namespace veltrane::wink {

// Flags of a key event sent by its scan code (PC set-1 make code); the virtual-key
// code stays 0 and the extended-key flag is never set.
inline constexpr std::uint32_t keyeventf_scancode = 0x0008;
inline constexpr std::uint32_t keyeventf_keyup = 0x0002;

// The event of one key going down or up.
platform::KeyboardEvent scan_code_event(std::uint16_t scan_code, bool key_up);

// One key-down per code, in list order; each code is recorded as held. Sends nothing
// once release_all_held_keys has run.
void press_keys(std::span<const std::uint16_t> scan_codes);

// One key-up per code, last code first; each code leaves the record.
void release_keys(std::span<const std::uint16_t> scan_codes);

// At the end of the process: one key-up per recorded key, the last pressed first, and
// no key goes down from then on. Waits for a press or release that is being sent.
void release_all_held_keys();

// The keys recorded as held, in the order they went down.
std::vector<std::uint16_t> held_keys();

// Test seam: forgets the record and accepts presses again.
void reset_held_keys_for_testing();

}  // namespace veltrane::wink
