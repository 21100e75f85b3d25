#pragma once
#include <expected>
#include <filesystem>

#include "platform/handle.h"
#include "platform/system_error.h"

namespace veltrane::platform {

// A process this one started. Letting go of it closes this process's handles only:
// the process itself is neither waited for nor ended.
struct LaunchedProcess {
  OwnedHandle process;
  OwnedHandle thread;
};

// Starts the program at this full path as a new process with no arguments and no
// window of its own. The path is the program itself, never searched for on the
// system's path nor split at spaces. The new process shares this one's standard
// streams, working folder and environment, and no other handle of this process.
std::expected<LaunchedProcess, SystemError> launch_without_window(const std::filesystem::path& program);

}  // namespace veltrane::platform
