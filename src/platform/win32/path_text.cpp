#include "platform/path_text.h"

#include "util/utf.h"

namespace veltrane::platform {

std::string path_text(const std::filesystem::path& path) {
  const std::wstring& native = path.native();
  std::u16string wide(native.begin(), native.end());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const char16_t unit = wide[i];
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    const bool pairs = high && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF;
    if (pairs) ++i;
    else if (high || low) wide[i] = 0xFFFD;
  }
  return util::utf16_to_utf8(wide).value_or(std::string());
}

}  // namespace veltrane::platform
