#include "calibration/calibration_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/file_replace.h"
#include "platform/process_paths.h"
#include "util/float_digits.h"
#include "util/json_scanner.h"
#include "util/utf.h"

namespace veltrane::calibration {
namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The file's field rules on the shared strict scanner: an object of known keys with
// number values (other keys are skipped whatever their value) or a flat array of 6 to
// 12 numbers, and nothing but white space after it.
class CalibrationReader : private util::JsonScanner {
 public:
  explicit CalibrationReader(std::string_view text) : JsonScanner(text) {}

  std::optional<Calibration> document() {
    skip_whitespace();
    bool read = false;
    if (peek() == '{') {
      read = read_object();
    } else if (peek() == '[') {
      read = read_array();
    }
    if (!read) return std::nullopt;
    skip_whitespace();
    if (!at_end()) return std::nullopt;
    return calibration_;
  }

 private:
  // A field's value: a number, read as a 64-bit float and then taken as the nearest
  // 32-bit float. A number that gives no finite float (1e39, 1e400) is refused as a
  // null is: an infinity would turn every output of the tracker into NaN.
  bool read_field(std::size_t field) {
    if (!at_number()) return false;
    util::JsonNumber number;
    if (!scan_number(number)) return false;
    const float value = util::nearest_float(util::json_number_value(number));
    if (!std::isfinite(value)) return false;
    calibration_.*calibration_fields[field].value = value;
    return true;
  }

  bool read_object() {
    std::array<bool, calibration_fields.size()> seen{};
    const bool read = read_members([&](std::string_view key) {
      const auto known = std::ranges::find(calibration_fields, key, &CalibrationField::key);
      if (known == calibration_fields.end()) return skip_value();
      const auto field = static_cast<std::size_t>(known - calibration_fields.begin());
      if (seen[field]) return false;  // a known key twice
      seen[field] = true;
      return read_field(field);
    });
    return read && std::all_of(seen.begin(), seen.begin() + required_calibration_fields, [](bool s) { return s; });
  }

  bool read_array() {
    consume('[');
    skip_whitespace();
    std::size_t count = 0;
    if (!consume(']')) {
      for (;;) {
        skip_whitespace();
        if (count == calibration_fields.size() || !read_field(count)) return false;
        ++count;
        skip_whitespace();
        if (consume(',')) continue;
        if (consume(']')) break;
        return false;
      }
    }
    return count >= required_calibration_fields;
  }

  Calibration calibration_;
};

// Plain notation covers magnitudes from 0.000001 up to, not including, 10^13, judged
// by the decimal exponent of the shortest digits.
constexpr int smallest_plain_exponent = -6;
constexpr int largest_plain_exponent = 12;

}  // namespace

std::filesystem::path calibration_path() {
  return platform::executable_folder_or_working_directory() / calibration_file_name;
}

std::optional<Calibration> parse_calibration(std::string_view text) {
  // A byte-order mark is no JSON white space: a file that starts with one is refused.
  if (text.starts_with(byte_order_mark)) return std::nullopt;
  if (!util::is_valid_utf8(text)) return std::nullopt;
  return CalibrationReader(text).document();
}

std::optional<Calibration> read_calibration_file(const std::filesystem::path& path) {
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return parse_calibration(text);
  } catch (const std::exception&) {
    // A file too large to hold in memory is no calibration either.
    return std::nullopt;
  }
}

std::optional<Calibration> load_calibration() { return read_calibration_file(calibration_path()); }

std::string calibration_number_text(float value) {
  if (!std::isfinite(value)) return "null";
  const util::FloatDigits decimal = util::shortest_float_digits(value);
  const std::string& digits = decimal.digits;
  const int exponent = decimal.exponent;
  std::string text = decimal.negative ? "-" : "";
  if (value != 0.0f && (exponent < smallest_plain_exponent || exponent > largest_plain_exponent)) {
    text += digits.front();
    if (digits.size() > 1) {
      text += '.';
      text.append(digits, 1);
    }
    text += exponent < 0 ? "e-" : "e+";
    text += std::to_string(exponent < 0 ? -exponent : exponent);
    return text;
  }
  if (exponent < 0) {
    text += "0.";
    text.append(static_cast<std::size_t>(-exponent - 1), '0');
    text += digits;
    return text;
  }
  const auto whole_digits = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= whole_digits) {
    text += digits;
    text.append(whole_digits - digits.size(), '0');
    text += ".0";
  } else {
    text.append(digits, 0, whole_digits);
    text += '.';
    text.append(digits, whole_digits);
  }
  return text;
}

std::string calibration_text(const Calibration& calibration) {
  std::string text = "{";
  bool first = true;
  for (const auto& field : calibration_fields) {
    if (!first) text += ',';
    first = false;
    text += "\n  \"";
    text += field.key;
    text += "\": ";
    text += calibration_number_text(calibration.*field.value);
  }
  text += "\n}";
  return text;
}

std::expected<void, std::string> write_calibration_file(const std::filesystem::path& path,
                                                        const Calibration& calibration) {
  const auto written = platform::write_file_in_place(path, calibration_text(calibration));
  if (!written) return std::unexpected(written.error().message);
  return {};
}

std::expected<void, std::string> save_calibration(const Calibration& calibration) {
  return write_calibration_file(calibration_path(), calibration);
}

}  // namespace veltrane::calibration
