#pragma once
// The wink key picker without the toolkit: which KEY_TABLE row each of the three key
// rows shows, and the key list and label rebuilt from the rows after a pick.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "wink/key_table.h"
#include "wink/wink_config.h"

namespace veltrane::ui::tab_settings {

// Scan codes 1 to 88 at index code - 1: the first KEY_TABLE row with that code, or -1.
inline constexpr std::size_t SCAN_CODE_COUNT = 88;
inline constexpr std::array<std::int32_t, SCAN_CODE_COUNT> KEY_ROW_BY_SCAN_CODE = [] {
  std::array<std::int32_t, SCAN_CODE_COUNT> rows{};
  rows.fill(-1);
  for (std::size_t row = wink::KEY_TABLE.size(); row-- > 0;) {
    const auto code = wink::KEY_TABLE[row].scan_code;
    if (code >= 1 && code <= SCAN_CODE_COUNT) rows[code - 1] = static_cast<std::int32_t>(row);
  }
  return rows;
}();

inline constexpr std::size_t KEY_ROW_COUNT = 3;
inline constexpr std::int32_t NO_KEY = -1;

// One choice per key row: a KEY_TABLE row, or NO_KEY.
using KeyChoices = std::array<std::int32_t, KEY_ROW_COUNT>;

inline constexpr std::array<std::string_view, KEY_ROW_COUNT> KEY_ROW_CAPTIONS = {"Key 1", "Key 2 (optional)",
                                                                                   "Key 3 (optional)"};
inline constexpr std::string_view KEYS_HOVER =
    "The key or combo the wink sends to the game. Pick up to three keys; a modifier such as Left Ctrl plus a key "
    "makes a combo (for example Left Ctrl + C).";
inline constexpr std::string_view MODE_HOVER =
    "Hold: keys are held while the eye stays winked. Tap: one quick press each wink. Toggle: wink once to hold, "
    "wink again to release.";
inline constexpr std::string_view NO_KEY_NAME = "(none)";

// The rows of the first three codes; a code outside 1 to 88, or one no row holds, gives
// NO_KEY. Codes past the third are not shown.
KeyChoices key_choices(std::span<const std::uint16_t> keys);

// What a row's drop-down shows for its choice.
std::string_view choice_name(std::int32_t choice);

// Replaces `keys` whole by the codes of the chosen rows in row order (rows without a
// key skipped, a key chosen twice taken twice) and `label` by their keys_label.
void rebuild_keys(wink::WinkConfig& wink, const KeyChoices& choices);

}  // namespace veltrane::ui::tab_settings
