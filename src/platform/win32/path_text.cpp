#include "platform/path_text.h"

#include "util/utf.h"

namespace veltrane::platform {

std::string path_text(const std::filesystem::path& path) {
  const std::wstring& native = path.native();
  return util::utf16_to_utf8_replacing(
      std::u16string_view(reinterpret_cast<const char16_t*>(native.data()), native.size()));
}

}  // namespace veltrane::platform
