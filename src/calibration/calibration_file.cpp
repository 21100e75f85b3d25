#include "calibration/calibration_file.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/process_paths.h"
#include "platform/shared_file.h"
#include "util/utf.h"

namespace veltrane::calibration {
namespace {

using nlohmann::json;

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
constexpr std::size_t max_array_values = calibration_fields.size();

// The reader's decisions, event by event, without building a document. Only the
// top-level value matters: an object of known keys with number values (other keys
// are skipped whatever their value) or a flat array of numbers.
class CalibrationReader {
 public:
  bool null() { return plain_value(); }
  bool boolean(bool) { return plain_value(); }
  bool string(std::string&) { return plain_value(); }
  bool binary(json::binary_t&) { return plain_value(); }
  bool number_integer(std::int64_t value) { return number(static_cast<double>(value)); }
  bool number_unsigned(std::uint64_t value) { return number(static_cast<double>(value)); }
  bool number_float(double value, const std::string&) { return number(value); }

  bool start_object(std::size_t) { return open(Form::Object); }
  bool start_array(std::size_t) { return open(Form::Array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string& name) {
    if (depth_ != 1) return true;  // inside a skipped value
    pending_ = unknown_key;
    for (std::size_t i = 0; i < calibration_fields.size(); ++i) {
      if (calibration_fields[i].key != name) continue;
      if (seen_[i]) return false;  // a known key twice
      seen_[i] = true;
      pending_ = i;
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  // After a successful parse: the calibration, when the top-level value was acceptable.
  std::optional<Calibration> result() const {
    if (!complete_) return std::nullopt;
    return calibration_;
  }

 private:
  enum class Form { None, Object, Array };
  static constexpr std::size_t unknown_key = SIZE_MAX;

  // A field's value arrives at depth 1: after its key in the object, or as the next
  // element of the array.
  bool takes_field_value() const { return depth_ == 1 && (top_ == Form::Array || pending_ != unknown_key); }

  bool plain_value() { return depth_ != 0 && !takes_field_value(); }

  bool number(double value) {
    if (depth_ == 0) return false;  // a bare number is not a calibration
    if (depth_ > 1) return true;
    std::size_t field = pending_;
    if (top_ == Form::Array) {
      if (count_ == max_array_values) return false;
      field = count_++;
    }
    if (field != unknown_key) {
      // Read as a 64-bit float, then the nearest 32-bit float.
      calibration_.*calibration_fields[field].value = static_cast<float>(value);
    }
    pending_ = unknown_key;
    return true;
  }

  bool open(Form form) {
    if (depth_ == 0) {
      top_ = form;
    } else if (takes_field_value()) {
      return false;
    }
    pending_ = unknown_key;
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    if (depth_ != 0) return true;
    if (top_ == Form::Array) {
      complete_ = count_ >= required_calibration_fields;
    } else {
      complete_ = true;
      for (std::size_t i = 0; i < required_calibration_fields; ++i) complete_ = complete_ && seen_[i];
    }
    return complete_;
  }

  Form top_ = Form::None;
  std::size_t depth_ = 0;
  std::size_t pending_ = unknown_key;
  std::size_t count_ = 0;
  std::array<bool, calibration_fields.size()> seen_{};
  bool complete_ = false;
  Calibration calibration_;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The JSON parser reads the integer "-0" as the integer 0 and loses its sign, while
// the file's value is the float -0.0. Spelling such a token "-0.0" keeps the sign and
// changes nothing else: the token still ends at the same character. Strings are left
// alone, and so is an exponent's sign ("1e-0"). Empty when no token needs it.
std::optional<std::string> with_signed_zeros(std::string_view text) {
  std::optional<std::string> spelled;
  std::size_t copied = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
      continue;
    }
    if (c != '-' || i + 1 >= text.size() || text[i + 1] != '0') continue;
    if (i > 0 && (text[i - 1] == 'e' || text[i - 1] == 'E')) continue;
    const std::size_t after = i + 2;
    if (after < text.size() && (is_digit(text[after]) || text[after] == '.' || text[after] == 'e' ||
                                text[after] == 'E')) {
      continue;
    }
    if (!spelled) spelled.emplace();
    spelled->append(text.substr(copied, after - copied));
    spelled->append(".0");
    copied = after;
  }
  if (spelled) spelled->append(text.substr(copied));
  return spelled;
}

// Shortest round-trip digits of a finite float and its decimal exponent:
// value = d.ddd × 10^exponent, with `digits` the significant digits without the point.
struct ShortestDecimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

ShortestDecimal shortest_decimal(float value) {
  // The shortest scientific form is "-d.ddde+XX"; its digits and exponent are what the
  // file's layout is built from.
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  ShortestDecimal decimal;
  if (error != std::errc{}) return decimal;
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  if (text.front() == '-') {
    decimal.negative = true;
    text.remove_prefix(1);
  }
  const std::size_t e = text.find('e');
  for (const char c : text.substr(0, e)) {
    if (c != '.') decimal.digits.push_back(c);
  }
  std::string_view exponent = text.substr(e + 1);
  if (exponent.front() == '+') exponent.remove_prefix(1);
  std::from_chars(exponent.data(), exponent.data() + exponent.size(), decimal.exponent);
  return decimal;
}

// Plain notation covers magnitudes from 0.000001 up to, not including, 10^13, judged
// by the decimal exponent of the shortest digits.
constexpr int smallest_plain_exponent = -6;
constexpr int largest_plain_exponent = 12;

}  // namespace

std::filesystem::path calibration_path() {
  return platform::executable_folder_or_working_directory() / calibration_file_name;
}

std::optional<Calibration> parse_calibration(std::string_view text) {
  // The parser would skip a byte-order mark; a file that starts with one is refused.
  if (text.starts_with(byte_order_mark)) return std::nullopt;
  if (!util::is_valid_utf8(text)) return std::nullopt;
  const auto spelled = with_signed_zeros(text);
  if (spelled) text = *spelled;
  CalibrationReader reader;
  if (!json::sax_parse(text, &reader, json::input_format_t::json, true, false)) return std::nullopt;
  return reader.result();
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
  const ShortestDecimal decimal = shortest_decimal(value);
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

bool write_calibration_file(const std::filesystem::path& path, const Calibration& calibration) {
  const std::string text = calibration_text(calibration);
  auto file = platform::SharedWriteFile::create_truncated(path);
  return file && file->write(text);
}

bool save_calibration(const Calibration& calibration) {
  return write_calibration_file(calibration_path(), calibration);
}

}  // namespace veltrane::calibration
