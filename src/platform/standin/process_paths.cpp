#include "platform/process_paths.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

namespace veltrane::platform {
namespace {

std::mutex override_mutex;
std::optional<std::optional<std::filesystem::path>> folder_override;

}  // namespace

std::optional<std::filesystem::path> executable_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> executable_folder() {
  {
    std::lock_guard lock(override_mutex);
    if (folder_override) return *folder_override;
  }
  auto path = executable_path();
  if (!path || !path->has_parent_path()) return std::nullopt;
  return path->parent_path();
}

std::optional<std::filesystem::path> temp_folder() {
  const char* dir = std::getenv("TMPDIR");
  return std::filesystem::path(dir != nullptr && *dir != '\0' ? dir : "/tmp");
}

void override_executable_folder_for_testing(std::optional<std::filesystem::path> folder) {
  std::lock_guard lock(override_mutex);
  folder_override = std::move(folder);
}

void clear_executable_folder_override_for_testing() {
  std::lock_guard lock(override_mutex);
  folder_override.reset();
}

}  // namespace veltrane::platform
