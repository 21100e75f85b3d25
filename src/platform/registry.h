#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "platform/system_error.h"

namespace veltrane::platform {

// An open key under HKEY_CURRENT_USER; closed (RegCloseKey) when destroyed.
class RegistryKey {
 public:
  // RegCreateKeyExW with no class, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS and no
  // security attributes: the key is created when missing and opened when present.
  static std::expected<RegistryKey, SystemError> create_current_user(std::string_view sub_key);

  RegistryKey(RegistryKey&& other) noexcept;
  RegistryKey& operator=(RegistryKey&& other) noexcept;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  ~RegistryKey();

  // RegSetValueExW with REG_SZ data: the text in UTF-16 little-endian with its
  // terminating zero, the stated size counting that terminator.
  std::expected<void, SystemError> set_string(std::string_view name, std::string_view text) const;

 private:
  explicit RegistryKey(void* handle) : handle_(handle) {}
  void close();
  void* handle_ = nullptr;  // the HKEY on Windows; the stand-in's own key record otherwise
};

inline constexpr std::uint32_t registry_string_type = 1;  // REG_SZ

// A value as stored: its type and its data bytes.
struct RegistryValue {
  std::uint32_t type = 0;
  std::vector<std::byte> data;
};

// Reads a value back (RegGetValueW, any type, not expanded): for tests and tools.
std::expected<RegistryValue, SystemError> read_current_user_value(std::string_view sub_key, std::string_view name);
// Removes a value (RegDeleteKeyValueW): for tests that must see a value absent, since
// nothing in the system removes its values. A value or key that is already missing
// counts as removed.
std::expected<void, SystemError> delete_current_user_value(std::string_view sub_key, std::string_view name);

}  // namespace veltrane::platform
