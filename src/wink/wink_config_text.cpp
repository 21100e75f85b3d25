// The text form of "wink.json": a strict reader of one JSON document into a
// WinkConfig, and the writer of the fixed layout.
//
// The reader is the shared strict scanner (util/json_scanner.h) with this file's
// field rules on top.
#include <algorithm>
#include <bit>
#include <bitset>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "util/float_digits.h"
#include "util/json_scanner.h"
#include "util/utf.h"
#include "wink/wink_config.h"

namespace veltrane::wink {
namespace {

// Indices of the ten members in file order. One index picks the name in FIELD_NAMES, the bit in
// read_object's duplicate set and the position in the array form, so these must stay in step with
// WinkConfig's field order.
enum Field : std::size_t {
  Enabled,
  Keys,
  Mode,
  Label,
  Trigger,
  Release,
  Debounce,
  RequireAds,
  AdsToggle,
  RequireFocus,
  FIELD_COUNT
};

constexpr std::array<std::string_view, FIELD_COUNT> FIELD_NAMES = {
    "enabled", "keys", "mode", "label", "trigger", "release", "debounce", "require_ads", "ads_toggle", "require_focus"};

// Upper bounds for read_unsigned: 65535 for a key code and 4294967295 for debounce. These bounds
// keep the later narrowing casts from losing bits.
constexpr std::uint64_t MAX_SCAN_CODE = std::numeric_limits<std::uint16_t>::max();
constexpr std::uint64_t MAX_DEBOUNCE = std::numeric_limits<std::uint32_t>::max();

std::string_view field_name(Field field) { return FIELD_NAMES[field]; }

// ---------------------------------------------------------------------------------
// Reading

class Reader : private util::JsonScanner {
 public:
  explicit Reader(std::string_view text) : JsonScanner(text) {}

  // Accepts either an object keyed by field name or an array of values in field order, then allows
  // only whitespace after it.
  std::expected<WinkConfig, std::string> document() {
    WinkConfig config;
    skip_whitespace();
    bool read = false;
    // The first non-space character alone picks the form; anything else fails as the wrong kind
    // for the record.
    if (peek() == '{') {
      read = read_object(config);
    } else if (peek() == '[') {
      read = read_array(config);
    } else {
      read = wrong_kind("struct WinkConfig");
    }
    if (read) {
      skip_whitespace();
      if (!at_end()) read = fail("trailing characters");
    }
    // Every failure is reported as the scanner's error text, then " at byte " and the scanner's
    // position.
    if (!read) return std::unexpected(error() + " at byte " + std::to_string(position()));
    return config;
  }

 private:
  bool read_bool(bool& out) {
    // The first letter picks the literal to match, so a partial word such as "tru" fails inside
    // literal rather than as a wrong kind.
    if (peek() != 't' && peek() != 'f') return wrong_kind("a boolean");
    const bool value = peek() == 't';
    if (!literal(value ? "true" : "false")) return false;
    out = value;
    return true;
  }

  // An integer written without sign, fraction or exponent, at most `max`.
  bool read_unsigned(std::uint64_t max, std::string_view expected, std::uint64_t& out) {
    if (!at_number()) return wrong_kind(expected);
    util::JsonNumber number;
    if (!scan_number(number)) return false;
    if (!number.integral) return fail("invalid type: floating point `" + std::string(number.text) + "`, expected " +
                                      std::string(expected));
    // The minus sign is stripped only so that from_chars sees bare digits. Any negative number,
    // even "-0", is still rejected below.
    const auto digits = number.text.substr(number.negative ? 1 : 0);
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars reports more than 64 bits of digits as out of range, so a huge literal fails with
    // the same invalid-value message as 70000 for a key code.
    if (number.negative || ec != std::errc() || end != digits.data() + digits.size() || value > max) {
      return fail("invalid value: " + std::string(number.text) + ", expected " + std::string(expected));
    }
    out = value;
    return true;
  }

  // Any JSON number, read as a 64-bit float and then rounded to the nearest 32-bit one.
  bool read_float(float& out) {
    if (!at_number()) return wrong_kind("f32");
    util::JsonNumber number;
    if (!scan_number(number)) return false;
    // The value is rounded twice: 0.32 first becomes the double nearest 0.32, then the float
    // nearest that double.
    out = util::nearest_float(util::json_number_value(number));
    return true;
  }

  bool read_keys(std::vector<std::uint16_t>& out) {
    constexpr std::string_view expected = "u16";
    if (peek() != '[') return wrong_kind("a sequence");
    consume('[');
    // Clearing makes the file's list replace the default key list instead of adding to it; "[]"
    // leaves it empty.
    out.clear();
    skip_whitespace();
    if (consume(']')) return true;
    for (;;) {
      skip_whitespace();
      std::uint64_t code;
      // Each element must be a plain non-negative integer up to 65535; 65536 or 1.5 fails the
      // whole document.
      if (!read_unsigned(MAX_SCAN_CODE, expected, code)) return false;
      out.push_back(static_cast<std::uint16_t>(code));
      skip_whitespace();
      if (consume(',')) continue;
      if (consume(']')) return true;
      return fail("expected `,` or `]`");
    }
  }

  // A mode name as a string, or an object of one member: a mode name holding null.
  bool read_mode(WinkMode& out) {
    constexpr std::string_view expected = "enum WinkMode";
    if (peek() == '"') {
      // Both forms leave the name in scratch_, so the single lookup below checks either one.
      if (!read_string(scratch_)) return false;
    } else if (peek() == '{') {
      consume('{');
      skip_whitespace();
      if (peek() != '"') return fail("expected one mode name as the key");
      if (!read_string(scratch_)) return false;
      skip_whitespace();
      if (!expect(':')) return false;
      skip_whitespace();
      // The member's value may only be null, as in {"Tap": null}; a second member fails at the
      // closing brace.
      if (peek() != 'n') return wrong_kind("unit variant");
      if (!literal("null")) return false;
      skip_whitespace();
      if (!consume('}')) return fail("expected `}` after the one mode member");
    } else {
      return wrong_kind(expected);
    }
    const auto mode = wink_mode_from_name(scratch_);
    if (!mode) return fail(mode.error());
    out = *mode;
    return true;
  }

  bool read_label(std::string& out) {
    if (peek() != '"') return wrong_kind("a string");
    return read_string(out);
  }

  // Each case reads straight into the config field, so a failure partway leaves earlier fields
  // set. document then discards the whole record.
  bool read_field(Field field, WinkConfig& config) {
    switch (field) {
      case Enabled: return read_bool(config.enabled);
      case Keys: return read_keys(config.keys);
      case Mode: return read_mode(config.mode);
      case Label: return read_label(config.label);
      case Trigger: return read_float(config.trigger);
      case Release: return read_float(config.release);
      case Debounce: {
        std::uint64_t value;
        if (!read_unsigned(MAX_DEBOUNCE, "u32", value)) return false;
        config.debounce = static_cast<std::uint32_t>(value);
        return true;
      }
      case RequireAds: return read_bool(config.require_ads);
      case AdsToggle: return read_bool(config.ads_toggle);
      case RequireFocus: return read_bool(config.require_focus);
      case FIELD_COUNT: break;
    }
    // Reached only for FIELD_COUNT, which read_array never passes because it stops at that index
    // first.
    return fail("no such field");
  }

  bool read_object(WinkConfig& config) {
    std::bitset<FIELD_COUNT> seen;
    // Keys that are not among the ten field names are skipped together with their values. Fields
    // missing from the object keep their defaults.
    return read_members([&](const std::string& key) {
      const auto known = std::ranges::find(FIELD_NAMES, key);
      if (known == FIELD_NAMES.end()) return skip_value();
      const auto field = static_cast<Field>(known - FIELD_NAMES.begin());
      // A repeated known field fails the whole document instead of taking the last value.
      if (seen.test(field)) return fail("duplicate field `" + key + "`");
      seen.set(field);
      return read_field(field, config);
    });
  }

  bool read_array(WinkConfig& config) {
    consume('[');
    skip_whitespace();
    // An empty array gives the default record. A shorter array sets only its leading fields:
    // [false, [30]] sets enabled and keys and keeps the rest at their defaults.
    if (consume(']')) return true;
    for (std::size_t index = 0;; ++index) {
      if (index == FIELD_COUNT) return fail("invalid length, expected at most 10 elements");
      skip_whitespace();
      if (!read_field(static_cast<Field>(index), config)) return false;
      skip_whitespace();
      if (consume(',')) continue;
      if (consume(']')) return true;
      return fail("expected `,` or `]`");
    }
  }

  std::string scratch_;
};

// ---------------------------------------------------------------------------------
// Writing

// Plain notation for ordinary magnitudes, 1e-5 up to below 1e16; exponent notation
// beyond, where plain digits would mostly be zeros.
constexpr int PLAIN_MIN_EXPONENT = -5;
constexpr int PLAIN_MAX_EXPONENT = 15;

void append_json_string(std::string& out, std::string_view text) {
  constexpr std::string_view hex = "0123456789abcdef";
  out.push_back('"');
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out.push_back(hex[static_cast<unsigned char>(c) >> 4]);
          out.push_back(hex[static_cast<unsigned char>(c) & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

}  // namespace

std::expected<WinkConfig, std::string> parse_wink_config(std::string_view text) {
  // UTF-8 is checked over the whole text first, so the scanner never sees malformed bytes.
  if (!util::is_valid_utf8(text)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
  return Reader(text).document();
}

std::string shortest_float_text(float value) {
  // Infinity and NaN have no JSON number form. A null there fails read_float when the text is read
  // back.
  if (!std::isfinite(value)) return "null";
  const auto [negative, digits, exponent] = util::shortest_float_digits(value);
  std::string text = negative ? "-" : "";
  const int count = static_cast<int>(digits.size());
  // exponent is the decimal exponent of the first digit; 0.32 has digits "32" and exponent -1.
  // Outside the plain range, digits "1" with exponent -7 give "1.0e-7".
  if (exponent < PLAIN_MIN_EXPONENT || exponent > PLAIN_MAX_EXPONENT) {
    text += digits[0];
    text += '.';
    text += count > 1 ? digits.substr(1) : "0";
    text += 'e';
    text += std::to_string(exponent);
  } else if (exponent < 0) {
    text += "0.";
    text.append(static_cast<std::size_t>(-exponent - 1), '0');
    text += digits;
  } else if (count <= exponent + 1) {
    text += digits;
    text.append(static_cast<std::size_t>(exponent + 1 - count), '0');
    text += ".0";
  } else {
    // Point inside the digits: "125" with exponent 1 splits into "12.5".
    text += digits.substr(0, static_cast<std::size_t>(exponent + 1));
    text += '.';
    text += digits.substr(static_cast<std::size_t>(exponent + 1));
  }
  return text;
}

// Builds the fixed layout by hand in FIELD_NAMES order, one member per two-space-indented line,
// with each key on its own line at four spaces.
std::string wink_config_text(const WinkConfig& config) {
  std::string out = "{\n";
  const auto member = [&out](Field field) {
    out += "  \"";
    out += field_name(field);
    out += "\": ";
  };
  const auto next = [&out] { out += ",\n"; };
  const auto boolean = [](bool value) { return value ? "true" : "false"; };

  member(Enabled);
  out += boolean(config.enabled);
  next();
  member(Keys);
  // An empty key list is written inline as [] rather than as an opened and closed block.
  if (config.keys.empty()) {
    out += "[]";
  } else {
    out += "[\n";
    for (std::size_t i = 0; i < config.keys.size(); ++i) {
      if (i != 0) out += ",\n";
      out += "    ";
      out += std::to_string(config.keys[i]);
    }
    out += "\n  ]";
  }
  next();
  member(Mode);
  append_json_string(out, wink_mode_name(config.mode));
  next();
  member(Label);
  append_json_string(out, config.label);
  next();
  member(Trigger);
  out += shortest_float_text(config.trigger);
  next();
  member(Release);
  out += shortest_float_text(config.release);
  next();
  member(Debounce);
  out += std::to_string(config.debounce);
  next();
  member(RequireAds);
  out += boolean(config.require_ads);
  next();
  member(AdsToggle);
  out += boolean(config.ads_toggle);
  next();
  member(RequireFocus);
  out += boolean(config.require_focus);
  out += "\n}";
  return out;
}

}  // namespace veltrane::wink
