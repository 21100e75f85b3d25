/*
 * Scans strict JSON with one cursor, pos_, over a borrowed view, so the caller's text must outlive
 * the scanner. Each reader moves pos_ past what it accepted. On a bad byte it stores a message
 * through fail and gives false. Numbers stay as their text until json_number_value converts them,
 * and nearest_float narrows them for 32-bit fields. skip_value walks nested containers with an
 * explicit stack and unescapes discarded strings into scratch_.
 */
#include "util/json_scanner.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "util/utf.h"

namespace veltrane::util {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A number that a 64-bit float cannot hold: from_chars reports it out of range and
// gives no value. It is far beyond the largest double or far below the smallest, so
// the decimal exponent of its first significant digit tells which.
double beyond_double_range(const JsonNumber& number) {
  // Counts the mantissa's digits (sign and point excluded), how many stand before the point, and
  // the index of the first nonzero digit, stopping at the exponent marker.
  const std::string_view text = number.text;
  std::size_t i = number.negative ? 1 : 0;
  long long digits = 0;
  std::optional<long long> digits_before_point;
  std::optional<long long> first_significant;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] == '.') {
      digits_before_point = digits;
      continue;
    }
    if (!first_significant && text[i] != '0') first_significant = digits;
    ++digits;
  }
  long long exponent = 0;
  if (i < text.size()) {
    ++i;
    bool negative_exponent = false;
    if (text[i] == '+' || text[i] == '-') negative_exponent = text[i++] == '-';
    // Saturating at a billion keeps a long run of exponent digits from overflowing; an exponent
    // that large already decides the side.
    constexpr long long saturation = 1'000'000'000;
    for (; i < text.size(); ++i) exponent = std::min(saturation, exponent * 10 + (text[i] - '0'));
    if (negative_exponent) exponent = -exponent;
  }
  // This is the decimal exponent of the first significant digit. For "0.00123e-400" it is 1 - 1 -
  // 3 - 400 = -403, giving zero; for "12.5e400" it is 2 - 1 - 0 + 400 = 401, giving infinity.
  const bool large =
      first_significant && digits_before_point.value_or(digits) - 1 - *first_significant + exponent > 0;
  const double magnitude = large ? std::numeric_limits<double>::infinity() : 0.0;
  return number.negative ? -magnitude : magnitude;
}

}  // namespace

double json_number_value(const JsonNumber& number) {
  double value = 0.0;
  const auto [end, ec] = std::from_chars(number.text.data(), number.text.data() + number.text.size(), value);
  // Only an out-of-range result is remapped; from_chars reads the leading minus itself, so the
  // text is passed whole.
  if (ec == std::errc::result_out_of_range) return beyond_double_range(number);
  return value;
}

float nearest_float(double value) {
  // Halfway between the largest float and the next power of two: from there on the
  // nearest float is the infinity (the largest float's last bit is odd, so the tie
  // goes up as well). Converting such a double directly is undefined behaviour.
  constexpr double overflow = 0x1.ffffffp127;
  constexpr float infinity = std::numeric_limits<float>::infinity();
  if (value >= overflow) return infinity;
  if (value <= -overflow) return -infinity;
  return static_cast<float>(value);
}

// A lone '-' counts as a number start; scan_number then fails it as "invalid number".
bool JsonScanner::at_number() const { return peek() == '-' || is_digit(peek()); }

// Each call replaces error_, and giving false lets a failing step end with return fail(...).
bool JsonScanner::fail(std::string message) {
  error_ = std::move(message);
  return false;
}

bool JsonScanner::wrong_kind(std::string_view expected) {
  std::string_view found;
  // The kind is judged by the first byte alone, so "tx" is still named a boolean.
  switch (peek()) {
    case '{': found = "map"; break;
    case '[': found = "sequence"; break;
    case '"': found = "string"; break;
    case 't':
    case 'f': found = "boolean"; break;
    case 'n': found = "null"; break;
    // peek gives NUL both at the end and for a NUL byte in the text; only the end is reported as
    // EOF, and the byte falls through to "expected value".
    case '\0':
      if (at_end()) return fail("EOF while parsing a value");
      [[fallthrough]];
    default:
      if (at_number()) {
        found = "number";
      } else {
        return fail("expected value");
      }
  }
  return fail("invalid type: " + std::string(found) + ", expected " + std::string(expected));
}

void JsonScanner::skip_whitespace() {
  while (!at_end()) {
    const char c = text_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
    ++pos_;
  }
}

bool JsonScanner::consume(char c) {
  if (at_end() || text_[pos_] != c) return false;
  ++pos_;
  return true;
}

bool JsonScanner::expect(char c) {
  if (consume(c)) return true;
  return fail(std::string("expected `") + c + "`");
}

bool JsonScanner::literal(std::string_view word) {
  // substr stops at the text's end, so a cut-off word such as "tru" compares unequal and fails.
  // Bytes after the word are not checked here.
  if (text_.substr(pos_, word.size()) != word) return fail("expected value");
  pos_ += word.size();
  return true;
}

bool JsonScanner::hex4(char32_t& out) {
  // pos_ never passes the size, so the difference cannot wrap; all four bytes must be present
  // before any is read.
  if (text_.size() - pos_ < 4) return fail("EOF while parsing a string");
  out = 0;
  for (int k = 0; k < 4; ++k) {
    const char c = text_[pos_++];
    int digit;
    if (is_digit(c)) {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return fail("invalid escape");
    }
    out = out * 16 + static_cast<char32_t>(digit);
  }
  return true;
}

bool JsonScanner::read_string(std::string& out) {
  out.clear();
  if (!expect('"')) return false;
  for (;;) {
    // Plain bytes are copied as one run up to the next quote, backslash or byte below 0x20; bytes
    // of 0x80 and above pass raw, relying on the UTF-8 check made beforehand.
    const std::size_t run = pos_;
    while (!at_end() && text_[pos_] != '"' && text_[pos_] != '\\' &&
           static_cast<unsigned char>(text_[pos_]) >= 0x20) {
      ++pos_;
    }
    out.append(text_.substr(run, pos_ - run));
    if (at_end()) return fail("EOF while parsing a string");
    const char c = text_[pos_++];
    if (c == '"') return true;
    // Whatever else stopped the run is a byte below 0x20, a NUL byte included.
    if (c != '\\') return fail("control character in string");
    if (at_end()) return fail("EOF while parsing a string");
    switch (text_[pos_++]) {
      case '"': out.push_back('"'); break;
      case '\\': out.push_back('\\'); break;
      case '/': out.push_back('/'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'u': {
        char32_t cp;
        if (!hex4(cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone trailing surrogate in string");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          char32_t low;
          if (text_.substr(pos_, 2) != "\\u") return fail("lone leading surrogate in string");
          pos_ += 2;
          if (!hex4(low)) return false;
          if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in string");
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, cp);
        break;
      }
      default: return fail("invalid escape");
    }
  }
}

bool JsonScanner::scan_number(JsonNumber& number) {
  const std::size_t start = pos_;
  number.negative = consume('-');
  number.integral = true;
  // A leading zero stands alone: for "01" only "0" is taken, and the caller meets the "1" next.
  if (consume('0')) {
  } else if (is_digit(peek())) {
    while (is_digit(peek())) ++pos_;
  } else {
    return fail("invalid number");
  }
  if (consume('.')) {
    number.integral = false;
    if (!is_digit(peek())) return fail("invalid number");
    while (is_digit(peek())) ++pos_;
  }
  if (peek() == 'e' || peek() == 'E') {
    ++pos_;
    number.integral = false;
    if (peek() == '+' || peek() == '-') ++pos_;
    if (!is_digit(peek())) return fail("invalid number");
    while (is_digit(peek())) ++pos_;
  }
  number.text = text_.substr(start, pos_ - start);
  return true;
}

bool JsonScanner::skip_value() {
  // Holds the closing bracket of each open container; the outer loop reads one value, and the
  // inner loop closes containers.
  std::vector<char> open;
  for (;;) {
    skip_whitespace();
    switch (peek()) {
      case '{':
        ++pos_;
        skip_whitespace();
        // An empty container is a whole value, so break goes to the closing loop; a non-empty
        // object reads its first key before its first value.
        if (consume('}')) break;
        open.push_back('}');
        if (!skip_member_key()) return false;
        continue;
      case '[':
        ++pos_;
        skip_whitespace();
        if (consume(']')) break;
        open.push_back(']');
        continue;
      case '"':
        if (!read_string(scratch_)) return false;
        break;
      case 't':
        if (!literal("true")) return false;
        break;
      case 'f':
        if (!literal("false")) return false;
        break;
      case 'n':
        if (!literal("null")) return false;
        break;
      default: {
        JsonNumber ignored;
        if (!at_number()) return wrong_kind("value");
        if (!scan_number(ignored)) return false;
      }
    }
    // After a value: close finished containers, or go on to the next element.
    for (;;) {
      if (open.empty()) return true;
      skip_whitespace();
      if (consume(',')) {
        // A comma in an object needs the next key first. A trailing comma fails: "[1,]" at the
        // next value, "{\"a\":1,}" at the key.
        if (open.back() == '}' && !skip_member_key()) return false;
        break;
      }
      // A match pops and the loop tries the parent's bracket too. For "[{\"a\":[]}]" the inner []
      // ends, then } and ] close in turn, and the empty stack ends the skip.
      if (consume(open.back())) {
        open.pop_back();
        continue;
      }
      return fail(std::string("expected `,` or `") + open.back() + "`");
    }
  }
}

bool JsonScanner::skip_member_key() { return read_member_key(scratch_); }

bool JsonScanner::read_member_key(std::string& key) {
  skip_whitespace();
  if (peek() != '"') return fail("key must be a string");
  if (!read_string(key)) return false;
  skip_whitespace();
  return expect(':');
}

}  // namespace veltrane::util
