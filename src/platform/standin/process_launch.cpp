#include "platform/process_launch.h"

#include <mutex>

#include "platform/standin/testing.h"

namespace veltrane::platform {
namespace {

struct Launches {
  std::mutex mutex;
  std::vector<standin::Launch> launches;
};

// Never destroyed: detached threads may still launch at the end of a test process.
Launches& record() {
  static auto* record = new Launches();
  return *record;
}

}  // namespace

// The stand-in starts nothing: it notes the launch and reports a process without handles.
std::expected<LaunchedProcess, SystemError> launch_process(const std::filesystem::path& program,
                                                           std::span<const std::string> arguments,
                                                           LaunchWindow window) {
  auto& record = platform::record();
  std::lock_guard lock(record.mutex);
  record.launches.push_back({program, {arguments.begin(), arguments.end()}, window});
  return LaunchedProcess{};
}

std::vector<standin::Launch> standin::launches() {
  auto& record = platform::record();
  std::lock_guard lock(record.mutex);
  return record.launches;
}

std::vector<std::filesystem::path> standin::launched_programs() {
  std::vector<std::filesystem::path> programs;
  for (const auto& launch : launches()) programs.push_back(launch.program);
  return programs;
}

}  // namespace veltrane::platform
