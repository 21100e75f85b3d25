/*
 * Converts between UTF-8 and UTF-16 one code point at a time. Each decoder gives a code point and
 * its length, or 0 for a malformed sequence. The strict functions give no result at the first 0,
 * while utf16_to_utf8_replacing steps one unit and writes U+FFFD.
 */
#include "util/utf.h"

#include <cstdint>

namespace veltrane::util {
namespace {

// Decodes one code point starting at bytes[i]; returns its length, or 0 when the
// sequence is not well-formed UTF-8 (RFC 3629: no overlongs, no surrogates, at most U+10FFFF).
std::size_t decode_utf8(std::string_view bytes, std::size_t i, char32_t& out) {
  const auto b0 = static_cast<unsigned char>(bytes[i]);
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  std::size_t len;
  char32_t cp;
  char32_t min;
  // The lead byte's top bits give the length and keep its payload bits. min is the least code
  // point needing that length, so the overlong C0 80 decodes to 0 and fails.
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > bytes.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(bytes[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Lead bytes F5 to F7 pass the length test and are stopped here by the U+10FFFF limit.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  out = cp;
  return len;
}

// Decodes one code point starting at text[i]; returns its length in code units, or 0
// for a surrogate that has no partner.
std::size_t decode_utf16(std::u16string_view text, std::size_t i, char32_t& out) {
  const char32_t unit = text[i];
  // A leading surrogate pairs only with a trailing one right after it. Every other surrogate fails
  // the check below.
  if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
    out = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    return 2;
  }
  if (unit >= 0xD800 && unit <= 0xDFFF) return 0;
  out = unit;
  return 1;
}

}  // namespace

void append_utf8(std::string& out, char32_t cp) {
  // The branches take code points fitting 7, 11, 16 or 21 bits; U+00E9 becomes C3 A9.
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool is_valid_utf8(std::string_view bytes) {
  char32_t cp;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t len = decode_utf8(bytes, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::optional<std::string> utf16_to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp;
    const std::size_t len = decode_utf16(text, i, cp);
    if (len == 0) return std::nullopt;
    i += len;
    append_utf8(out, cp);
  }
  return out;
}

std::optional<std::u16string> utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp;
    const std::size_t len = decode_utf8(text, i, cp);
    if (len == 0) return std::nullopt;
    i += len;
    // Above U+FFFF the code point splits into a pair: U+1F600 less 0x10000 is 0xF600, giving
    // 0xD83D and 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string utf16_to_utf8_replacing(std::u16string_view text) {
  constexpr char32_t replacement = 0xFFFD;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp;
    std::size_t len = decode_utf16(text, i, cp);
    // A bad unit is replaced and skipped alone, so the unit after an unpaired leading surrogate is
    // decoded on its own.
    if (len == 0) {
      cp = replacement;
      len = 1;
    }
    i += len;
    append_utf8(out, cp);
  }
  return out;
}

}  // namespace veltrane::util
