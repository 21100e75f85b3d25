#pragma once
#include <expected>
#include <string_view>

#include "platform/handle.h"
#include "platform/system_error.h"

namespace veltrane::platform {

// A named system mutex, held only as a marker of presence: it is created, kept open
// and closed, never waited on.
class NamedMutex {
 public:
  struct Created;
  // CreateMutexW or CreateMutexA; reports whether the name already existed.
  static std::expected<Created, SystemError> create(std::string_view name, bool initial_owner, NameApi api);

  NamedMutex(NamedMutex&&) noexcept = default;
  NamedMutex& operator=(NamedMutex&&) noexcept = default;

 private:
  explicit NamedMutex(OwnedHandle handle) : handle_(std::move(handle)) {}
  OwnedHandle handle_;
};

struct NamedMutex::Created {
  NamedMutex mutex;
  bool already_existed;
};

}  // namespace veltrane::platform
