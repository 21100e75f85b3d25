/*
 * Maps the wink key list to the three drop-down rows and back. key_choices turns scan codes into
 * KEY_TABLE rows through the lookup table, choice_name names a row's choice, and rebuild_keys
 * writes the list and its label back from the rows.
 */
#include "ui/tab_settings/key_choices.h"

#include <vector>

namespace veltrane::ui::tab_settings {
namespace {

// The KEY_TABLE row of a choice; null for NO_KEY or any other value outside the table.
const wink::KeyEntry* chosen_key(std::int32_t choice) {
  // A negative choice, including NO_KEY, or one past the table's end has no row.
  if (choice < 0 || static_cast<std::size_t>(choice) >= wink::KEY_TABLE.size()) return nullptr;
  return &wink::KEY_TABLE[static_cast<std::size_t>(choice)];
}

}  // namespace

KeyChoices key_choices(std::span<const std::uint16_t> keys) {
  KeyChoices choices;
  // Rows with no code stay NO_KEY. Fewer than three codes leave the later rows empty.
  choices.fill(NO_KEY);
  for (std::size_t row = 0; row < KEY_ROW_COUNT && row < keys.size(); ++row) {
    const auto code = keys[row];
    // Code 0, codes above 88 and codes that no table row holds all give NO_KEY, because the lookup
    // holds -1 for the last.
    if (code >= 1 && code <= SCAN_CODE_COUNT) choices[row] = KEY_ROW_BY_SCAN_CODE[code - 1];
  }
  return choices;
}

std::string_view choice_name(std::int32_t choice) {
  const wink::KeyEntry* key = chosen_key(choice);
  return key ? key->key_name : NO_KEY_NAME;
}

void rebuild_keys(wink::WinkConfig& wink, const KeyChoices& choices) {
  std::vector<std::uint16_t> keys;
  for (const auto choice : choices) {
    if (const wink::KeyEntry* key = chosen_key(choice)) keys.push_back(key->scan_code);
  }
  // The label is built before the move, while `keys` still holds the codes.
  wink.label = wink::keys_label(keys);
  wink.keys = std::move(keys);
}

}  // namespace veltrane::ui::tab_settings
