#include "platform/registry.h"

#include <utility>

namespace veltrane::platform {

// The moves are the same for both kinds of handle; only closing one differs.
RegistryKey::RegistryKey(RegistryKey&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

RegistryKey::~RegistryKey() { close(); }

}  // namespace veltrane::platform
