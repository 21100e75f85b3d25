/*
 * Turns Windows error codes into readable text, builds a SystemError from the thread's last error,
 * and closes owned handles.
 */
#include "platform/system_error.h"

#include <windows.h>

#include "platform/handle.h"
#include "platform/win32/wide.h"

namespace veltrane::platform {

std::string system_message(std::uint32_t code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length != 0 && buffer != nullptr) {
    text = win32::narrow(std::wstring_view(buffer, length)).value_or("");
    LocalFree(buffer);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  // An unknown code or failed conversion still yields text, e.g. "system error 12345".
  if (text.empty()) text = "system error " + std::to_string(code);
  return text;
}

SystemError last_system_error() {
  const DWORD code = GetLastError();
  return SystemError{code, system_message(code)};
}

void OwnedHandle::reset() {
  // Both null and INVALID_HANDLE_VALUE mean no handle, since CreateFileW reports failure with the
  // latter.
  if (raw_ != nullptr && raw_ != INVALID_HANDLE_VALUE) CloseHandle(raw_);
  raw_ = nullptr;
}

}  // namespace veltrane::platform
