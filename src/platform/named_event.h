#pragma once
#include <chrono>
#include <expected>
#include <string_view>

#include "platform/handle.h"
#include "platform/system_error.h"

namespace veltrane::platform {

// A named, manual-reset system event. A name lives while some handle of it is open.
class NamedEvent {
 public:
  // Create-or-open (CreateEventW or CreateEventA): when this call creates the event
  // it starts non-signalled; an existing one is opened as it is.
  static std::expected<NamedEvent, SystemError> create(std::string_view name, NameApi api);
  // Open an existing event with the right to set and reset it only (OpenEventW with
  // EVENT_MODIFY_STATE). Fails when no event of that name exists.
  static std::expected<NamedEvent, SystemError> open_for_modify(std::string_view name);

  bool set() const;
  bool reset() const;

  enum class WaitResult { Signalled, TimedOut, Failed };
  WaitResult wait(std::chrono::milliseconds timeout) const;
  // A wait of zero: is the event signalled now?
  bool is_set() const { return wait(std::chrono::milliseconds(0)) == WaitResult::Signalled; }

  void* native_handle() const { return handle_.get(); }

 private:
  explicit NamedEvent(OwnedHandle handle) : handle_(std::move(handle)) {}
  OwnedHandle handle_;
};

}  // namespace veltrane::platform
