#include "platform/system_error.h"

#include <cerrno>
#include <cstring>

#include "platform/handle.h"
#include "platform/standin/objects.h"

namespace veltrane::platform {

std::string system_message(std::uint32_t code) { return std::strerror(static_cast<int>(code)); }

SystemError last_system_error() {
  const int code = errno;
  return SystemError{static_cast<std::uint32_t>(code), system_message(static_cast<std::uint32_t>(code))};
}

void OwnedHandle::reset() {
  delete static_cast<standin::Object*>(raw_);
  raw_ = nullptr;
}

}  // namespace veltrane::platform
