#include "platform/file_replace.h"

#include <windows.h>

#include "platform/handle.h"

namespace veltrane::platform {
namespace {

constexpr DWORD READ_CHUNK = 64 * 1024;

}  // namespace

std::expected<std::string, SystemError> read_file_shared(const std::filesystem::path& path) {
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::unexpected(last_system_error());
  const OwnedHandle owner(handle);
  std::string text;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(handle, &size) && size.QuadPart > 0) text.reserve(static_cast<std::size_t>(size.QuadPart));
  for (;;) {
    const std::size_t used = text.size();
    text.resize(used + READ_CHUNK);
    DWORD got = 0;
    if (!ReadFile(handle, text.data() + used, READ_CHUNK, &got, nullptr)) return std::unexpected(last_system_error());
    text.resize(used + got);
    if (got == 0) return text;
  }
}

std::expected<void, SystemError> replace_file(const std::filesystem::path& source,
                                              const std::filesystem::path& target) {
  if (!MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return std::unexpected(last_system_error());
  }
  return {};
}

}  // namespace veltrane::platform
