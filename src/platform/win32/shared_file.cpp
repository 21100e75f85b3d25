/*
 * Opens a file for writing while other handles may still read, write or delete it, and writes byte
 * runs that succeed only when every byte was accepted.
 */
#include "platform/shared_file.h"

#include <windows.h>

namespace veltrane::platform {

std::expected<SharedWriteFile, SystemError> SharedWriteFile::create_truncated(const std::filesystem::path& path) {
  // CREATE_ALWAYS empties an existing file or makes a new one.
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::unexpected(last_system_error());
  return SharedWriteFile(OwnedHandle(handle));
}

bool SharedWriteFile::write(std::string_view bytes) const {
  DWORD written = 0;
  return WriteFile(handle_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
         written == bytes.size();
}

}  // namespace veltrane::platform
