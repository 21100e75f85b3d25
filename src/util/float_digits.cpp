#include "util/float_digits.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>
#include <system_error>

namespace veltrane::util {
namespace {

FloatDigits scientific_parts(std::string_view scientific) {
  const std::size_t e = scientific.find('e');
  FloatDigits parts{scientific.front() == '-', {}, 0};
  for (const char c : scientific.substr(0, e)) {
    if (c >= '0' && c <= '9') parts.digits.push_back(c);
  }
  while (parts.digits.size() > 1 && parts.digits.back() == '0') parts.digits.pop_back();
  const auto exponent = scientific.substr(e + 1);
  std::from_chars(exponent.data() + (exponent.front() == '+' ? 1 : 0), exponent.data() + exponent.size(),
                  parts.exponent);
  return parts;
}

// Whether the text gives back the float the way the readers read it: through a
// 64-bit float first.
bool reads_back(std::string_view text, float value) {
  double read = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), read);
  return ec == std::errc() && std::bit_cast<std::uint32_t>(static_cast<float>(read)) ==
                                  std::bit_cast<std::uint32_t>(value);
}

}  // namespace

// std::to_chars' shortest scientific form gives the fewest digits for a direct
// decimal-to-float reading (its fixed form would print every digit of a large float's
// exact value instead). Through a 64-bit float a few values land on the other side of
// a rounding midpoint (7.038531e-26 is one); they take one digit more, up to the nine
// that always suffice.
FloatDigits shortest_float_digits(float value) {
  constexpr int max_significant_digits = std::numeric_limits<float>::max_digits10;
  char buffer[48];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
  if (!reads_back(scientific, value)) {
    const auto shortest = static_cast<int>(scientific_parts(scientific).digits.size());
    for (int significant = shortest + 1; significant <= max_significant_digits; ++significant) {
      result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, significant - 1);
      scientific = std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer));
      if (reads_back(scientific, value)) break;
    }
  }
  return scientific_parts(scientific);
}

}  // namespace veltrane::util
