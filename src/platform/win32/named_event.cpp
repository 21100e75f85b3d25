#include "platform/named_event.h"

#include <windows.h>

#include <string>

#include "platform/win32/wide.h"

namespace veltrane::platform {

std::expected<NamedEvent, SystemError> NamedEvent::create(std::string_view name, NameApi api) {
  HANDLE handle = api == NameApi::Wide ? CreateEventW(nullptr, TRUE, FALSE, win32::widen(name).c_str())
                                       : CreateEventA(nullptr, TRUE, FALSE, std::string(name).c_str());
  if (handle == nullptr) return std::unexpected(last_system_error());
  return NamedEvent(OwnedHandle(handle));
}

std::expected<NamedEvent, SystemError> NamedEvent::open_for_modify(std::string_view name) {
  HANDLE handle = OpenEventW(EVENT_MODIFY_STATE, FALSE, win32::widen(name).c_str());
  if (handle == nullptr) return std::unexpected(last_system_error());
  return NamedEvent(OwnedHandle(handle));
}

bool NamedEvent::set() const { return SetEvent(handle_.get()) != 0; }

bool NamedEvent::reset() const { return ResetEvent(handle_.get()) != 0; }

NamedEvent::WaitResult NamedEvent::wait(std::chrono::milliseconds timeout) const {
  switch (WaitForSingleObject(handle_.get(), static_cast<DWORD>(timeout.count()))) {
    case WAIT_OBJECT_0:
      return WaitResult::Signalled;
    case WAIT_TIMEOUT:
      return WaitResult::TimedOut;
    default:
      return WaitResult::Failed;
  }
}

}  // namespace veltrane::platform
