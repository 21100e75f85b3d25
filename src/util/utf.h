#pragma once
// Strict conversions between UTF-8 and UTF-16. Text that is not valid Unicode
// (an unpaired surrogate, an overlong or truncated sequence) converts to nothing,
// never to a best-fit look-alike.
#include <optional>
#include <string>
#include <string_view>

namespace veltrane::util {

bool is_valid_utf8(std::string_view bytes);
std::optional<std::string> utf16_to_utf8(std::u16string_view text);
std::optional<std::u16string> utf8_to_utf16(std::string_view text);
// The same conversion for text the system gives that need not be valid Unicode (a
// file name, say): each unpaired surrogate becomes U+FFFD instead of failing the text.
std::string utf16_to_utf8_replacing(std::u16string_view text);
// Appends one code point (at most U+10FFFF, not a surrogate) as UTF-8.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace veltrane::util
