#pragma once
// What native tests may ask of the in-process stand-ins, in place of the system's own
// process creation and keyboard.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace veltrane::platform::standin {

// Every program launch_without_window was asked for, oldest first.
std::vector<std::filesystem::path> launched_programs();

// A press of the key: delivered to the thread that registered a hot key on it.
void press_hotkey(std::uint32_t virtual_key);

}  // namespace veltrane::platform::standin
