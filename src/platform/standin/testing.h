#pragma once
// What native tests may ask of the in-process stand-ins, in place of the system's own
// process creation and keyboard.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process_launch.h"

namespace veltrane::platform::standin {

// One process start that launch_process was asked for.
struct Launch {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  LaunchWindow window = LaunchWindow::Default;
};

// Every launch asked for, oldest first.
std::vector<Launch> launches();
// The programs of those launches.
std::vector<std::filesystem::path> launched_programs();

// A press of the key: delivered to the thread that registered a hot key on it.
void press_hotkey(std::uint32_t virtual_key);

}  // namespace veltrane::platform::standin
