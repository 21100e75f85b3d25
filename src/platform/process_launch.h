#pragma once
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "platform/handle.h"
#include "platform/system_error.h"

namespace veltrane::platform {

// A process this one started. Letting go of it closes this process's handles only:
// the process itself is neither waited for nor ended.
struct LaunchedProcess {
  OwnedHandle process;
  OwnedHandle thread;
};

// How the new process is created: with the system's default creation settings, or
// without a console window of its own (CREATE_NO_WINDOW).
enum class LaunchWindow { Default, None };

// Starts the program at this full path as a new process with these arguments (UTF-8,
// each one reaching the program as one argument whatever it holds). The path is the
// program itself, never searched for on the system's path nor split at spaces. The new
// process shares this one's standard streams, working folder and environment, and no
// other handle of this process.
std::expected<LaunchedProcess, SystemError> launch_process(const std::filesystem::path& program,
                                                           std::span<const std::string> arguments,
                                                           LaunchWindow window);

// The same with no arguments and no window of its own.
inline std::expected<LaunchedProcess, SystemError> launch_without_window(const std::filesystem::path& program) {
  return launch_process(program, {}, LaunchWindow::None);
}

}  // namespace veltrane::platform
