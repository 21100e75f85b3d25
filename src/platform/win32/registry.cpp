#include "platform/registry.h"

#include <windows.h>

#include <optional>
#include <string>
#include <utility>

#include "util/utf.h"

namespace veltrane::platform {
namespace {

SystemError error_of(LSTATUS status) {
  const auto code = static_cast<std::uint32_t>(status);
  return SystemError{code, system_message(code)};
}

// Key and value names must convert exactly: a name that is not valid text must never
// become the empty name, which would address the root key or its default value.
std::optional<std::wstring> wide_name(std::string_view utf8) {
  const auto wide = util::utf8_to_utf16(utf8);
  if (!wide) return std::nullopt;
  return std::wstring(wide->begin(), wide->end());
}

SystemError invalid_name() { return error_of(ERROR_INVALID_NAME); }

}  // namespace

std::expected<RegistryKey, SystemError> RegistryKey::create_current_user(std::string_view sub_key) {
  const auto wide = wide_name(sub_key);
  if (!wide) return std::unexpected(invalid_name());
  HKEY key = nullptr;
  const LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, wide->c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return std::unexpected(error_of(status));
  return RegistryKey(key);
}

void RegistryKey::close() {
  if (handle_ != nullptr) RegCloseKey(static_cast<HKEY>(handle_));
  handle_ = nullptr;
}

std::expected<void, SystemError> RegistryKey::set_string(std::string_view name, std::string_view text) const {
  const auto wide_value_name = wide_name(name);
  const auto data = util::utf8_to_utf16(text);
  if (!wide_value_name || !data) return std::unexpected(invalid_name());
  // c_str() supplies the terminating zero; the size counts it.
  const auto size = static_cast<DWORD>((data->size() + 1) * sizeof(char16_t));
  const LSTATUS status = RegSetValueExW(static_cast<HKEY>(handle_), wide_value_name->c_str(), 0, REG_SZ,
                                        reinterpret_cast<const BYTE*>(data->c_str()), size);
  if (status != ERROR_SUCCESS) return std::unexpected(error_of(status));
  return {};
}

std::expected<RegistryValue, SystemError> read_current_user_value(std::string_view sub_key, std::string_view name) {
  const auto wide_key = wide_name(sub_key);
  const auto wide_value_name = wide_name(name);
  if (!wide_key || !wide_value_name) return std::unexpected(invalid_name());
  constexpr DWORD flags = RRF_RT_ANY | RRF_NOEXPAND;
  DWORD type = 0;
  DWORD size = 0;
  LSTATUS status =
      RegGetValueW(HKEY_CURRENT_USER, wide_key->c_str(), wide_value_name->c_str(), flags, &type, nullptr, &size);
  if (status != ERROR_SUCCESS) return std::unexpected(error_of(status));
  RegistryValue value;
  value.data.resize(size);
  status = RegGetValueW(HKEY_CURRENT_USER, wide_key->c_str(), wide_value_name->c_str(), flags, &type,
                        value.data.data(), &size);
  if (status != ERROR_SUCCESS) return std::unexpected(error_of(status));
  value.data.resize(size);
  value.type = type;
  return value;
}

std::expected<void, SystemError> delete_current_user_value(std::string_view sub_key, std::string_view name) {
  const auto wide_key = wide_name(sub_key);
  const auto wide_value_name = wide_name(name);
  if (!wide_key || !wide_value_name) return std::unexpected(invalid_name());
  const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, wide_key->c_str(), wide_value_name->c_str());
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return std::unexpected(error_of(status));
  return {};
}

}  // namespace veltrane::platform
