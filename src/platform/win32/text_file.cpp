/*
 * Reads a whole file into a string while another process may still hold it open for writing or
 * deleting. Content that is not valid UTF-8 is rejected with ERROR_NO_UNICODE_TRANSLATION and its
 * system message.
 */
#include "platform/text_file.h"

#include <windows.h>

#include "platform/handle.h"
#include "util/utf.h"

namespace veltrane::platform {

std::expected<std::string, SystemError> read_text_file(const std::filesystem::path& path) {
  // Shared for reading, writing and deleting: the writer keeps the file open meanwhile.
  OwnedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return std::unexpected(last_system_error());
  std::string bytes;
  LARGE_INTEGER size{};
  // The size only reserves capacity; the loop reads until end of file whatever the size said.
  if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  char buffer[64 * 1024];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) return std::unexpected(last_system_error());
    // ReadFile reports 0 bytes read at end of file.
    if (read == 0) break;
    bytes.append(buffer, read);
  }
  if (!util::is_valid_utf8(bytes)) {
    return std::unexpected(SystemError{ERROR_NO_UNICODE_TRANSLATION, system_message(ERROR_NO_UNICODE_TRANSLATION)});
  }
  return bytes;
}

}  // namespace veltrane::platform
