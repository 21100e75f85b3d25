#include "platform/process_launch.h"

#include <mutex>

#include "platform/standin/testing.h"

namespace veltrane::platform {
namespace {

struct Launches {
  std::mutex mutex;
  std::vector<std::filesystem::path> programs;
};

// Never destroyed: detached threads may still launch at the end of a test process.
Launches& launches() {
  static auto* record = new Launches();
  return *record;
}

}  // namespace

// The stand-in starts nothing: it notes the program and reports a process without handles.
std::expected<LaunchedProcess, SystemError> launch_without_window(const std::filesystem::path& program) {
  auto& record = launches();
  std::lock_guard lock(record.mutex);
  record.programs.push_back(program);
  return LaunchedProcess{};
}

std::vector<std::filesystem::path> standin::launched_programs() {
  auto& record = launches();
  std::lock_guard lock(record.mutex);
  return record.programs;
}

}  // namespace veltrane::platform
