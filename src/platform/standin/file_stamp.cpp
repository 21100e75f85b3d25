/*
 * Reports a file's last write time as a number, or nothing when it cannot be read.
 */
#include "platform/file_stamp.h"

#include <system_error>

namespace veltrane::platform {

std::optional<std::uint64_t> last_write_stamp(const std::filesystem::path& path) {
  std::error_code error;
  const auto time = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  // The raw tick count of the file clock, so stamps compare only with each other.
  return static_cast<std::uint64_t>(time.time_since_epoch().count());
}

}  // namespace veltrane::platform
