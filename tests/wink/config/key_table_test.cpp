#include "wink/key_table.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace veltrane::wink {
namespace {

TEST(KeyTable, RowsAreDistinctCodesInOneToEightyEight) {
  std::set<std::uint16_t> codes;
  std::set<std::string_view> names;
  for (const auto& [name, code] : KEY_TABLE) {
    EXPECT_GE(code, 1);
    EXPECT_LE(code, 88);
    codes.insert(code);
    names.insert(name);
  }
  EXPECT_EQ(codes.size(), KEY_TABLE.size());
  EXPECT_EQ(names.size(), KEY_TABLE.size());
}

TEST(KeyTable, PickerRowsKeepTheirPlaces) {
  const std::tuple<std::size_t, std::string_view, std::uint16_t> rows[] = {
      {0, "Left Shift", 42}, {1, "Left Ctrl", 29}, {2, "Left Alt", 56}, {6, "Esc", 1},   {7, "A", 30},
      {32, "Z", 44},         {33, "1", 2},         {42, "0", 11},       {43, "F1", 59}, {52, "F10", 68},
      {53, "F11", 87},       {54, "F12", 88}};
  for (const auto& [row, name, code] : rows) {
    EXPECT_EQ(KEY_TABLE[row].key_name, name) << row;
    EXPECT_EQ(KEY_TABLE[row].scan_code, code) << row;
  }
}

TEST(KeysLabel, NamesEachCodeJoinedByPlus) {
  const std::pair<std::vector<std::uint16_t>, std::string_view> cases[] = {
      {{}, "(none)"},
      {{42}, "Left Shift"},
      {{29, 46}, "Left Ctrl + C"},
      {{0}, "?"},
      {{69}, "?"},  // inside the table's range, but no row holds it
      {{100, 30}, "? + A"},
      {{30, 30}, "A + A"},
      {{87, 88}, "F11 + F12"},
      {{68}, "F10"},
      {{56, 57, 15, 28}, "Left Alt + Space + Tab + Enter"},
      {{65535, 11}, "? + 0"},
  };
  for (const auto& [codes, label] : cases) EXPECT_EQ(keys_label(codes), label);
}

}  // namespace
}  // namespace veltrane::wink
