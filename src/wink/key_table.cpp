/*
 * Turns a list of scan codes into display text by looking up each code in KEY_TABLE, where the
 * first matching row wins, and joining the names with the separator.
 */
#include "wink/key_table.h"

#include <algorithm>

namespace veltrane::wink {
namespace {

constexpr std::string_view NO_KEYS_LABEL = "(none)";
constexpr std::string_view UNKNOWN_KEY_NAME = "?";
constexpr std::string_view KEY_SEPARATOR = " + ";

std::string_view key_name_of(std::uint16_t scan_code) {
  const auto row = std::ranges::find(KEY_TABLE, scan_code, &KeyEntry::scan_code);
  return row == KEY_TABLE.end() ? UNKNOWN_KEY_NAME : row->key_name;
}

}  // namespace

std::string keys_label(std::span<const std::uint16_t> scan_codes) {
  // An empty list gives the placeholder instead of an empty string.
  if (scan_codes.empty()) return std::string(NO_KEYS_LABEL);
  std::string label;
  for (std::size_t i = 0; i < scan_codes.size(); ++i) {
    if (i != 0) label += KEY_SEPARATOR;
    label += key_name_of(scan_codes[i]);
  }
  return label;
}

}  // namespace veltrane::wink
