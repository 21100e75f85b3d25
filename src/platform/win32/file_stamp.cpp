#include "platform/file_stamp.h"

#include <windows.h>

namespace veltrane::platform {

std::optional<std::uint64_t> last_write_stamp(const std::filesystem::path& path) {
  // The C runtime's stat gives whole seconds only; the file time itself is finer.
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) == 0) return std::nullopt;
  return (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
         data.ftLastWriteTime.dwLowDateTime;
}

}  // namespace veltrane::platform
