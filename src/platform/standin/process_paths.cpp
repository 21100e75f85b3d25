/*
 * Finds the executable through the /proc/self/exe link and the temporary folder through TMPDIR.
 */
#include "platform/process_paths.h"

#include <cstdlib>
#include <system_error>

namespace veltrane::platform {

std::optional<std::filesystem::path> executable_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> temp_folder() {
  const char* dir = std::getenv("TMPDIR");
  // An unset or empty TMPDIR gives /tmp, so a folder is always returned.
  return std::filesystem::path(dir != nullptr && *dir != '\0' ? dir : "/tmp");
}

}  // namespace veltrane::platform
