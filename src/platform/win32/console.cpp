#include "platform/console.h"

#include <windows.h>

namespace veltrane::platform {
namespace {

bool write_handle(DWORD which, std::string_view bytes) {
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  return WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
         written == bytes.size();
}

}  // namespace

bool write_stdout(std::string_view bytes) { return write_handle(STD_OUTPUT_HANDLE, bytes); }
bool write_stderr(std::string_view bytes) { return write_handle(STD_ERROR_HANDLE, bytes); }

}  // namespace veltrane::platform
