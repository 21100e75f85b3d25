#pragma once
// The lexical half of the system's strict JSON readers ("wink.json",
// "calibration.json"): white space, strings, numbers as written, literals, and
// skipping one value of any depth. Each file's reader sits on top of it with its own
// field rules; none builds a document tree, because those rules need what a tree
// loses (a repeated key, the sign of "-0", whether an integer had a fraction,
// numbers beyond the range of a 64-bit float under a key that is skipped).
//
// The text is taken as it is, to its last byte: a NUL byte is no end of text but a
// byte that no JSON value and no white space may hold.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace veltrane::util {

// A number as scan_number() found it.
struct JsonNumber {
  std::string_view text;
  bool negative = false;
  bool integral = true;  // written without fraction or exponent
};

// The number read as a 64-bit float, correctly rounded. A number beyond the range of
// a 64-bit float gives an infinity (too large) or a zero (too small), with its sign.
double json_number_value(const JsonNumber& number);
// The 32-bit float nearest to `value`, an infinity beyond the largest one.
float nearest_float(double value);

class JsonScanner {
 public:
  explicit JsonScanner(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }
  // The next byte, or NUL at the end (a NUL byte in the text is an error wherever it
  // stands, so the two need telling apart only where at_end() is asked).
  char peek() const { return at_end() ? '\0' : text_[pos_]; }
  // Whether a number starts at the next byte.
  bool at_number() const;
  std::size_t position() const { return pos_; }
  const std::string& error() const { return error_; }

  // Records the first reason a read failed, and gives false.
  bool fail(std::string message);
  // A failure that names the kind of value found at the next byte, "invalid type:
  // string, expected <expected>", or says that there is no value there.
  bool wrong_kind(std::string_view expected);

  // Space, tab, line feed and carriage return: JSON's white space, nothing else.
  void skip_whitespace();
  bool consume(char c);
  bool expect(char c);
  bool literal(std::string_view word);

  // A string at a '"', unescaped into `out`. The text must already be valid UTF-8;
  // escapes of lone surrogates and raw control characters fail.
  bool read_string(std::string& out);
  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  bool scan_number(JsonNumber& number);
  // One well-formed value of any depth; containers are tracked on a stack of their
  // closing brackets, never by recursion.
  bool skip_value();
  // A member's key and its colon, inside an object.
  bool skip_member_key();
  // The same, with the key unescaped into `key`.
  bool read_member_key(std::string& key);

  // An object at a '{', member by member: after each key and its colon, `value(key)`
  // reads or skips the member's value and gives false to stop the read. Gives whether
  // the whole object was read.
  template <typename Value>
  bool read_members(Value&& value) {
    consume('{');
    skip_whitespace();
    if (consume('}')) return true;
    std::string key;
    for (;;) {
      if (!read_member_key(key)) return false;
      skip_whitespace();
      if (!value(std::as_const(key))) return false;
      skip_whitespace();
      if (consume(',')) continue;
      if (consume('}')) return true;
      return fail("expected `,` or `}`");
    }
  }

 private:
  bool hex4(char32_t& out);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string error_;
  std::string scratch_;
};

}  // namespace veltrane::util
