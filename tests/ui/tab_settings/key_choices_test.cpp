/*
 * Checks how keyboard scan codes map to rows of wink::KEY_TABLE: key_choices picks up to three
 * rows from a config's codes, choice_name names a row, and rebuild_keys writes chosen rows back as
 * codes with a fresh label.
 */
#include "ui/tab_settings/key_choices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace veltrane::ui::tab_settings {
namespace {

TEST(KeyRowByScanCode, HoldsEveryTableRowUnderItsCodeAndNothingElse) {
  // The array is indexed by scan code minus 1; 33 entries hold -1 and every table row must sit at
  // its own code.
  EXPECT_EQ(std::count(KEY_ROW_BY_SCAN_CODE.begin(), KEY_ROW_BY_SCAN_CODE.end(), -1), 33);
  for (std::size_t row = 0; row < wink::KEY_TABLE.size(); ++row) {
    EXPECT_EQ(KEY_ROW_BY_SCAN_CODE[wink::KEY_TABLE[row].scan_code - 1], static_cast<std::int32_t>(row))
        << wink::KEY_TABLE[row].key_name;
  }
  EXPECT_EQ(KEY_ROW_BY_SCAN_CODE[42 - 1], 0);   // Left Shift
  EXPECT_EQ(KEY_ROW_BY_SCAN_CODE[88 - 1], 54);  // F12
  EXPECT_EQ(KEY_ROW_BY_SCAN_CODE[69 - 1], -1);  // a code inside 1 to 88 that no row holds
}

TEST(KeyChoices, FirstThreeCodesGiveTheirRows) {
  const struct {
    std::vector<std::uint16_t> keys;
    KeyChoices choices;
  } cases[] = {
      {{42}, {0, -1, -1}},
      {{}, {-1, -1, -1}},
      {{42, 30, 48}, {0, 7, 8}},
      {{42, 30, 48, 57}, {0, 7, 8}},  // a fourth code is not shown
      {{100, 30}, {-1, 7, -1}},       // past the table's codes
      {{0, 89, 69}, {-1, -1, -1}},    // outside 1 to 88, or without a row
      {{30, 30}, {7, 7, -1}},
      {{1, 88}, {6, 54, -1}},
  };
  // Each code keeps its slot: {100, 30} gives {-1, 7, -1}, an unknown code leaving -1 rather than
  // shifting the next one down; repeats stay and a fourth code is ignored.
  for (const auto& c : cases) EXPECT_EQ(key_choices(c.keys), c.choices) << ::testing::PrintToString(c.keys);
}

TEST(KeyChoices, RowsShowTheirKeyNameOrNone) {
  EXPECT_EQ(choice_name(0), "Left Shift");
  EXPECT_EQ(choice_name(54), "F12");
  EXPECT_EQ(choice_name(-1), "(none)");
}

TEST(RebuildKeys, TakesTheChosenRowsInOrderAndRenewsTheLabel) {
  const struct {
    KeyChoices choices;
    std::vector<std::uint16_t> keys;
    std::string_view label;
  } cases[] = {
      {{0, 7, -1}, {42, 30}, "Left Shift + A"},
      {{0, -1, 8}, {42, 48}, "Left Shift + B"},  // a gap closes
      {{7, 7, -1}, {30, 30}, "A + A"},
      {{-1, 8, -1}, {48}, "B"},
      {{-1, -1, -1}, {}, "(none)"},
      {{1, 2, 9}, {29, 56, 46}, "Left Ctrl + Left Alt + C"},
  };
  for (const auto& c : cases) {
    wink::WinkConfig wink;
    wink.keys = {100, 30, 48, 57};
    wink.label = "hand-edited";
    wink.trigger = 0.5f;
    // Keys and label are replaced whole: -1 choices are skipped so gaps close, names are joined
    // with " + ", no keys give "(none)", and trigger is left as it was.
    rebuild_keys(wink, c.choices);
    EXPECT_EQ(wink.keys, c.keys);
    EXPECT_EQ(wink.label, c.label);
    EXPECT_EQ(wink.trigger, 0.5f);
  }
}

}  // namespace
}  // namespace veltrane::ui::tab_settings
