/*
 * Finds the folder of the running executable, unless a test has set an override under the mutex,
 * and falls back to the working directory when no usable folder exists. An override replaces the
 * real folder until it is cleared.
 */
#include "platform/process_paths.h"

#include <mutex>

namespace veltrane::platform {
namespace {

std::mutex override_mutex;
// Outer absent means no override; inner absent means the override says there is no folder.
std::optional<std::optional<std::filesystem::path>> folder_override;

}  // namespace

std::optional<std::filesystem::path> executable_folder() {
  {
    std::lock_guard lock(override_mutex);
    if (folder_override) return *folder_override;
  }
  auto path = executable_path();
  if (!path || !path->has_parent_path()) return std::nullopt;
  return path->parent_path();
}

std::filesystem::path executable_folder_or_working_directory() {
  auto folder = executable_folder();
  if (!folder || folder->empty()) return ".";
  return *std::move(folder);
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
