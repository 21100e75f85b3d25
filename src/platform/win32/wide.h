#pragma once
// Conversions at the edge of the Windows wide-character calls.
#include <optional>
#include <string>
#include <string_view>

#include "util/utf.h"

namespace veltrane::platform::win32 {

inline std::wstring widen(std::string_view utf8) {
  const auto wide = util::utf8_to_utf16(utf8);
  if (!wide) return {};
  return std::wstring(wide->begin(), wide->end());
}

inline std::optional<std::string> narrow(std::wstring_view wide) {
  return util::utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

}  // namespace veltrane::platform::win32
