#include "platform/environment.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace veltrane::platform {

std::expected<std::string, EnvironmentError> environment_variable(std::string_view name) {
  const std::wstring wide_name = win32::widen(name);
  SetLastError(ERROR_SUCCESS);
  const DWORD needed = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (needed == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::unexpected(EnvironmentError::Unset);
    return std::string();
  }
  std::wstring value(needed, L'\0');
  const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), needed);
  if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::unexpected(EnvironmentError::Unset);
  value.resize(length);
  auto utf8 = win32::narrow(value);
  if (!utf8) return std::unexpected(EnvironmentError::NotUnicode);
  return *utf8;
}

}  // namespace veltrane::platform
