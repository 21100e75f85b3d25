/*
 * Emulates a user registry hive in memory: a map of key paths to maps of values, both ordered with
 * ASCII case folded and guarded by one mutex. A RegistryKey handle is a heap copy of its path, so
 * setting a value looks the key up again by that path, and reading or deleting goes straight to
 * the hive by path. Keys are created here and never removed.
 */
#include "platform/registry.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "util/utf.h"

namespace veltrane::platform {
namespace {

constexpr std::uint32_t file_not_found = 2;
constexpr std::uint32_t invalid_name_code = 123;

// The stand-in's HKEY_CURRENT_USER: values in memory, keys and value names compared
// without regard to ASCII case, as the system's registry compares them.
struct FoldedLess {
  // Only A to Z fold; all other bytes, UTF-8 sequences included, compare as they are.
  static char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
  bool operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return fold(x) < fold(y); });
  }
  using is_transparent = void;
};

using Values = std::map<std::string, RegistryValue, FoldedLess>;

struct Hive {
  std::mutex mutex;
  std::map<std::string, Values, FoldedLess> keys;
};

// Never destroyed: threads that outlive main may still use it.
Hive& hive() {
  static auto* const instance = new Hive();
  return *instance;
}

SystemError not_found() { return SystemError{file_not_found, "The system cannot find the file specified."}; }
SystemError invalid_name() {
  return SystemError{invalid_name_code, "The filename, directory name, or volume label syntax is incorrect."};
}

std::string& path_of(void* handle) { return *static_cast<std::string*>(handle); }

}  // namespace

std::expected<RegistryKey, SystemError> RegistryKey::create_current_user(std::string_view sub_key) {
  if (!util::is_valid_utf8(sub_key)) return std::unexpected(invalid_name());
  auto& h = hive();
  std::lock_guard lock(h.mutex);
  // An existing key keeps its values, so the call then just opens it.
  h.keys.try_emplace(std::string(sub_key));
  return RegistryKey(new std::string(sub_key));
}

void RegistryKey::close() {
  delete static_cast<std::string*>(handle_);
  handle_ = nullptr;
}

std::expected<void, SystemError> RegistryKey::set_string(std::string_view name, std::string_view text) const {
  const auto data = util::utf8_to_utf16(text);
  // The value name must be valid UTF-8 and the text must convert; either failure gives the
  // invalid-name error.
  if (!util::is_valid_utf8(name) || !data) return std::unexpected(invalid_name());
  RegistryValue value{registry_string_type, {}};
  for (const char16_t unit : *data) {
    // Low byte first: "A" becomes 41 00, and the terminator then adds 00 00, four bytes in all.
    value.data.push_back(static_cast<std::byte>(unit & 0xFF));
    value.data.push_back(static_cast<std::byte>(unit >> 8));
  }
  value.data.push_back(std::byte{0});
  value.data.push_back(std::byte{0});
  auto& h = hive();
  std::lock_guard lock(h.mutex);
  // insert_or_assign replaces an earlier value of the same name, including one that differs only
  // in case, and that value keeps its first spelling.
  h.keys[path_of(handle_)].insert_or_assign(std::string(name), std::move(value));
  return {};
}

std::expected<RegistryValue, SystemError> read_current_user_value(std::string_view sub_key, std::string_view name) {
  auto& h = hive();
  std::lock_guard lock(h.mutex);
  // The transparent comparator lets a string_view look the key up without building a string.
  const auto key = h.keys.find(sub_key);
  if (key == h.keys.end()) return std::unexpected(not_found());
  const auto value = key->second.find(name);
  if (value == key->second.end()) return std::unexpected(not_found());
  return value->second;
}

std::expected<void, SystemError> delete_current_user_value(std::string_view sub_key, std::string_view name) {
  auto& h = hive();
  std::lock_guard lock(h.mutex);
  const auto key = h.keys.find(sub_key);
  if (key != h.keys.end()) {
    const auto value = key->second.find(name);
    if (value != key->second.end()) key->second.erase(value);
  }
  return {};
}

}  // namespace veltrane::platform
