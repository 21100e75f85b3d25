#pragma once
#include <cstdint>

namespace veltrane::platform {

// Modifier flag of a hot key: holding the key down gives one press, not a stream of repeats.
inline constexpr std::uint32_t hotkey_no_repeat = 0x4000;

// Registers a system-wide hot key for the calling thread, without a window: while it
// is registered, its presses come to this thread's message queue and not to the
// application in the foreground. False when another thread or program holds it.
bool register_thread_hotkey(int id, std::uint32_t modifiers, std::uint32_t virtual_key);

// Takes the calling thread's messages until a hot-key message arrives (true) or the
// thread's message loop ends (false). Every other message is dropped.
bool wait_for_hotkey_message();

}  // namespace veltrane::platform
