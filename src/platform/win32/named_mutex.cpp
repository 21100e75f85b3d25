#include "platform/named_mutex.h"

#include <windows.h>

#include <string>

#include "platform/win32/wide.h"

namespace veltrane::platform {

std::expected<NamedMutex::Created, SystemError> NamedMutex::create(std::string_view name, bool initial_owner,
                                                                   NameApi api) {
  HANDLE handle = api == NameApi::Wide ? CreateMutexW(nullptr, initial_owner, win32::widen(name).c_str())
                                       : CreateMutexA(nullptr, initial_owner, std::string(name).c_str());
  if (handle == nullptr) return std::unexpected(last_system_error());
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  return Created{NamedMutex(OwnedHandle(handle)), existed};
}

}  // namespace veltrane::platform
