/*
 * Turns slider values into text and typed text into values, and keeps values on a slider's steps.
 * The value field formats a value with value_text. What the user types goes through
 * parse_value_text and then snap_to_step, so both drags and typed entries land on the same grid.
 */
#include "ui/tab_settings/setting_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace veltrane::ui::tab_settings {

// The widened 0.7f is about 0.69999999. Times 100 it rounds to "70%" at zero decimals.
std::string percent_formatter(double value) { return fmt::format("{:.0f}%", value * 100.0); }

double snap_to_step(double value, double min, double max, double step) {
  // A NaN gets past std::clamp, so it is caught here and gives min.
  if (std::isnan(value)) return min;
  const double kept = std::clamp(value, min, max);
  // Dead zone example: 7.3 with min 0 and step 0.5 gives 14.6 steps, which rounds to 15, so the
  // result is 7.5.
  const double steps = std::round((kept - min) / step);
  // Yaw at 3.0 with min 0.1f gives about 57.99999997 steps, which rounds to 58. That lands a hair
  // above 3.0, and the cap returns exactly 3.0.
  return std::min(min + steps * step, max);
}

std::string value_text(const SliderRow& row, double value) {
  switch (row.text) {
    case ValueText::Whole:
      return fmt::format("{:.0f}", value);
    case ValueText::Decimal1:
      return fmt::format("{:.1f}", value);
    case ValueText::Decimal2:
      return fmt::format("{:.2f}", value);
    case ValueText::Percent:
      return percent_formatter(value);
  }
  // Reached only for a value outside the enum's four cases.
  return {};
}

std::optional<double> parse_value_text(const SliderRow& row, std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // A "%" is stripped only in percent fields, along with any blanks before it. " 50 %" becomes
  // "50", which gives 0.5.
  if (row.text == ValueText::Percent && text.ends_with('%')) {
    text.remove_suffix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  }
  // std::from_chars rejects a leading plus, so it is dropped here.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double number = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The text must be read whole: "12x" stops early and is rejected. Results such as "inf" or
  // "nan", which from_chars can produce, are refused by the isfinite check.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || !std::isfinite(number)) {
    return std::nullopt;
  }
  return row.text == ValueText::Percent ? number / 100.0 : number;
}

}  // namespace veltrane::ui::tab_settings
