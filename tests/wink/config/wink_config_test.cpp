#include "wink/wink_config.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>

#include "support/test_folder.h"

namespace veltrane::wink {
namespace {

using testing::ExecutableFolderOverride;
using testing::TestFolder;
using namespace std::string_literals;

constexpr std::string_view DEFAULT_TEXT =
    "{\n"
    "  \"enabled\": true,\n"
    "  \"keys\": [\n"
    "    42\n"
    "  ],\n"
    "  \"mode\": \"Hold\",\n"
    "  \"label\": \"Left Shift\",\n"
    "  \"trigger\": 0.32,\n"
    "  \"release\": 0.2,\n"
    "  \"debounce\": 1,\n"
    "  \"require_ads\": true,\n"
    "  \"ads_toggle\": false,\n"
    "  \"require_focus\": true\n"
    "}";

// Floats compared bit for bit, so that -0.0 and 0.0 differ.
void expect_same_record(const WinkConfig& actual, const WinkConfig& expected) {
  EXPECT_EQ(actual.enabled, expected.enabled);
  EXPECT_EQ(actual.keys, expected.keys);
  EXPECT_EQ(actual.mode, expected.mode);
  EXPECT_EQ(actual.label, expected.label);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.trigger), std::bit_cast<std::uint32_t>(expected.trigger))
      << actual.trigger << " vs " << expected.trigger;
  EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.release), std::bit_cast<std::uint32_t>(expected.release))
      << actual.release << " vs " << expected.release;
  EXPECT_EQ(actual.debounce, expected.debounce);
  EXPECT_EQ(actual.require_ads, expected.require_ads);
  EXPECT_EQ(actual.ads_toggle, expected.ads_toggle);
  EXPECT_EQ(actual.require_focus, expected.require_focus);
}

// A file beside an executable of the test's own.
class WinkFile : public ::testing::Test {
 protected:
  WinkConfig load(std::string_view bytes) {
    folder_.write("wink.json", bytes);
    return load_wink_config();
  }
  TestFolder folder_;
  ExecutableFolderOverride exe_folder_{folder_.path()};
};

struct AcceptedCase {
  std::string_view text;
  std::function<void(WinkConfig&)> change;  // from the defaults to the expected record
};

TEST_F(WinkFile, AcceptedFilesGiveTheirValuesAndDefaultsForTheRest) {
  const AcceptedCase cases[] = {
      {"{}", [](WinkConfig&) {}},
      {"[]", [](WinkConfig&) {}},
      {" \t\r\n{}\n\n\r\n  \t", [](WinkConfig&) {}},
      {R"({"enabled": false, "volume": 11})", [](WinkConfig& c) { c.enabled = false; }},
      {R"({"keys": [30]})", [](WinkConfig& c) { c.keys = {30}; }},  // label is not derived
      {R"({"keys": []})", [](WinkConfig& c) { c.keys.clear(); }},
      {R"({"keys": [0, 65535, 42, 42]})", [](WinkConfig& c) { c.keys = {0, 65535, 42, 42}; }},
      {R"({"mode": "Tap"})", [](WinkConfig& c) { c.mode = WinkMode::Tap; }},
      {R"({"mode": {"Tap": null}})", [](WinkConfig& c) { c.mode = WinkMode::Tap; }},
      {R"({"mode": { "Toggle" : null }})", [](WinkConfig& c) { c.mode = WinkMode::Toggle; }},
      {R"({"label": "a\"b\\c\/\n\u00e9\ud83d\ude00\u0000"})",
       [](WinkConfig& c) { c.label = "a\"b\\c/\n\xC3\xA9\xF0\x9F\x98\x80\0"s; }},
      {"{\"label\": \"\xC3\xA9\x7F\"}", [](WinkConfig& c) { c.label = "\xC3\xA9\x7F"; }},
      {R"({"trigger": 1})", [](WinkConfig& c) { c.trigger = 1.0f; }},
      {R"({"trigger": -0})", [](WinkConfig& c) { c.trigger = -0.0f; }},
      {R"({"trigger": 0.1, "release": 25E-1})", [](WinkConfig& c) { c.trigger = 0.1f, c.release = 2.5f; }},
      {R"({"trigger": 1e39, "release": -1e400})",  // beyond a 32-bit and a 64-bit float
       [](WinkConfig& c) {
         c.trigger = std::numeric_limits<float>::infinity();
         c.release = -std::numeric_limits<float>::infinity();
       }},
      {R"({"trigger": 1e-400, "release": 123456789012345678901234567890})",
       [](WinkConfig& c) { c.trigger = 0.0f, c.release = static_cast<float>(123456789012345678901234567890.0); }},
      {R"({"debounce": 0})", [](WinkConfig& c) { c.debounce = 0; }},
      {R"({"debounce": 4294967295})", [](WinkConfig& c) { c.debounce = 4294967295u; }},
      {R"({"\u0065nabled": false})", [](WinkConfig& c) { c.enabled = false; }},  // compared unescaped
      // Unknown keys are skipped whatever they hold, repeated or not.
      {R"({"x": 1, "x": [{"a": {"b": [[], {}, null, 1.5e999]}}], "x": "}", "Enabled": 3, "ads_toggle": true})",
       [](WinkConfig& c) { c.ads_toggle = true; }},
      {R"([false, [30, 46], "Toggle"])",
       [](WinkConfig& c) {
         c.enabled = false;
         c.keys = {30, 46};
         c.mode = WinkMode::Toggle;
       }},
      {R"([true, [], {"Tap": null}, "x", 0.5, 0.25, 3, false, true, false])",
       [](WinkConfig& c) {
         c.keys.clear();
         c.mode = WinkMode::Tap;
         c.label = "x";
         c.trigger = 0.5f;
         c.release = 0.25f;
         c.debounce = 3;
         c.require_ads = false;
         c.ads_toggle = true;
         c.require_focus = false;
       }},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.text);
    WinkConfig expected;
    test.change(expected);
    const auto parsed = parse_wink_config(test.text);
    ASSERT_TRUE(parsed) << parsed.error();
    expect_same_record(*parsed, expected);
    expect_same_record(load(test.text), expected);
  }
}

TEST_F(WinkFile, AnyErrorGivesTheWholeDefaultRecord) {
  const std::string_view cases[] = {
      "",
      "   \n",
      "\xEF\xBB\xBF{}",  // a byte-order mark is not white space
      "{\"label\": \"\xFF\"}",
      "{\"enabled\": false, \"x\": \"\xC0\xAF\"}",  // overlong: not UTF-8
      R"({"enabled": false, "keys": [65536]})",  // an error after a good member
      R"({"keys": [42.0]})",
      R"({"keys": [4.2e1]})",
      R"({"keys": [-1]})",
      R"({"keys": [-0]})",
      R"({"keys": ["42"]})",
      R"({"keys": 42})",
      R"({"keys": [42,]})",
      R"({"mode": "hold"})",
      R"({"mode": "TAP"})",
      R"({"mode": 1})",
      R"({"mode": null})",
      R"({"mode": {}})",
      R"({"mode": {"Tap": 1}})",
      R"({"mode": {"Tap": null, "Hold": null}})",
      R"({"mode": ["Tap"]})",
      R"({"debounce": 1.5})",
      R"({"debounce": -1})",
      R"({"debounce": 4294967296})",
      R"({"debounce": 1e0})",
      R"({"debounce": 01})",
      R"({"trigger": "0.3"})",
      R"({"trigger": .5})",
      R"({"trigger": +1})",
      R"({"trigger": NaN})",
      R"({"trigger": 1.})",
      R"({"enabled": null})",
      R"({"label": null})",
      R"({"enabled": 1})",
      R"({"enabled": "true"})",
      R"({"enabled": true, "enabled": true})",
      R"({"label": "a", "\u006cabel": "b"})",
      R"({"enabled": true,})",
      R"({"enabled": true} x)",
      R"({"enabled": true}})",
      R"({"enabled": true)",
      R"({"x": [1,})",
      R"({"x": {"a" 1}})",
      R"({"x": tru})",
      R"({"label": "\ud800"})",
      R"({"label": "\udc00x"})",
      R"({"label": "\q"})",
      "{\"label\": \"tab\there\"}",  // a raw control character
      "// comment\n{}",
      R"({'enabled': false})",
      R"("Hold")",
      "42",
      "null",
      "true",
      "[null]",
      "[true,]",
      "[true, [], \"Hold\", \"x\", 0.5, 0.2, 1, true, false, true, true]",
      "{} {}",
  };
  for (const auto text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_wink_config(text));
    expect_same_record(load(text), WinkConfig{});
  }
}

TEST_F(WinkFile, MissingOrUnreadableFileGivesTheDefaults) {
  expect_same_record(load_wink_config(), WinkConfig{});
  std::filesystem::create_directory(folder_ / "wink.json");
  expect_same_record(load_wink_config(), WinkConfig{});
}

TEST(WinkConfigErrors, NameWhatWasWrong) {
  const auto unknown = parse_wink_config(R"({"mode": "hold"})");
  ASSERT_FALSE(unknown);
  EXPECT_TRUE(unknown.error().starts_with("unknown variant `hold`, expected one of `Hold`, `Tap`, `Toggle`"))
      << unknown.error();
  const auto not_a_record = parse_wink_config("42");
  ASSERT_FALSE(not_a_record);
  EXPECT_TRUE(not_a_record.error().starts_with("invalid type: number, expected struct WinkConfig"))
      << not_a_record.error();
}

TEST(WinkModeNames, ConvertBothWays) {
  const std::pair<WinkMode, std::string_view> names[] = {
      {WinkMode::Hold, "Hold"}, {WinkMode::Tap, "Tap"}, {WinkMode::Toggle, "Toggle"}};
  for (const auto& [mode, name] : names) {
    EXPECT_EQ(wink_mode_name(mode), name);
    EXPECT_EQ(wink_mode_from_name(name), mode);
  }
  EXPECT_EQ(static_cast<int>(WinkMode::Toggle), 2);
  EXPECT_EQ(wink_mode_from_name("toggle").error(), "unknown variant `toggle`, expected one of `Hold`, `Tap`, `Toggle`");
}

TEST(WinkConfigPath, IsBesideTheExecutableOrRelative) {
  {
    ExecutableFolderOverride folder(std::filesystem::path("somewhere") / "bin");
    EXPECT_EQ(wink_config_path(), std::filesystem::path("somewhere") / "bin" / "wink.json");
  }
  ExecutableFolderOverride none(std::nullopt);
  EXPECT_EQ(wink_config_path(), std::filesystem::path(".") / "wink.json");
}

TEST(WinkConfigText, DefaultRecordIsTheFixedLayout) { EXPECT_EQ(wink_config_text(WinkConfig{}), DEFAULT_TEXT); }

TEST(WinkConfigText, EmptyKeyListStaysOnTheKeysLine) {
  WinkConfig config;
  config.keys.clear();
  const auto text = wink_config_text(config);
  EXPECT_NE(text.find("\n  \"keys\": [],\n  \"mode\": \"Hold\",\n"), std::string::npos) << text;
}

TEST(WinkConfigText, LabelEscapes) {
  WinkConfig config;
  config.label = "q\"b\\s\b\f\n\r\t\x01\x1F\x7F/\xC3\xA9\0"s;
  const auto text = wink_config_text(config);
  EXPECT_NE(text.find(R"(  "label": "q\"b\\s\b\f\n\r\t\u0001\u001f)"
                      "\x7F/\xC3\xA9"
                      R"(\u0000",)"),
            std::string::npos)
      << text;
}

TEST(WinkConfigText, RecordWithEveryFieldChangedReadsBackTheSame) {
  WinkConfig config;
  config.enabled = false;
  config.keys = {29, 46, 65535};
  config.mode = WinkMode::Toggle;
  config.label = "Left Ctrl + C \"quoted\"\n\x02";
  config.trigger = 0.45f;
  config.release = 1e-7f;
  config.debounce = 4294967295u;
  config.require_ads = false;
  config.ads_toggle = true;
  config.require_focus = false;
  const auto text = wink_config_text(config);
  const auto read = parse_wink_config(text);
  ASSERT_TRUE(read) << read.error() << "\n" << text;
  expect_same_record(*read, config);
  EXPECT_EQ(wink_config_text(*read), text);

  config.mode = WinkMode::Tap;
  const auto tap = parse_wink_config(wink_config_text(config));
  ASSERT_TRUE(tap);
  EXPECT_EQ(tap->mode, WinkMode::Tap);
}

TEST_F(WinkFile, NonFiniteThresholdIsWrittenAsNullAndLoadsAsTheDefaults) {
  for (const float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()}) {
    WinkConfig config;
    config.enabled = false;
    config.release = bad;
    const auto text = wink_config_text(config);
    EXPECT_NE(text.find("\n  \"release\": null,\n"), std::string::npos) << text;
    expect_same_record(load(text), WinkConfig{});
  }
}

TEST(ShortestFloatText, HasAPointAndTheFewestDigitsThatReadBack) {
  const std::pair<float, std::string_view> cases[] = {
      {0.32f, "0.32"},
      {0.2f, "0.2"},
      {1.0f, "1.0"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {-2.5f, "-2.5"},
      {100.0f, "100.0"},
      {123456.79f, "123456.79"},
      {16777216.0f, "16777216.0"},
      {1e12f, "1000000000000.0"},  // not its exact value 999999995904
      {1e15f, "1000000000000000.0"},
      {1e16f, "1.0e16"},
      {1.5e16f, "1.5e16"},
      {1e-5f, "0.00001"},
      {1.25e-5f, "0.0000125"},
      {1e-6f, "1.0e-6"},
      {1e-7f, "1.0e-7"},
      {7.038531e-26f, "7.0385307e-26"},  // "7.038531e-26" reads back as its neighbour through a double
      {std::numeric_limits<float>::max(), "3.4028235e38"},
      {std::numeric_limits<float>::min(), "1.1754944e-38"},
      {std::numeric_limits<float>::denorm_min(), "1.0e-45"},
      {std::numeric_limits<float>::infinity(), "null"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(shortest_float_text(value), text) << value;
}

TEST(ShortestFloatText, ReadsBackAsTheSameFloatAcrossTheWholeRange) {
  // The reader goes through a 64-bit float first; the written digits must survive that.
  constexpr std::uint32_t stride = 65521;  // prime: visits every exponent and many mantissas
  for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += stride) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    if (!std::isfinite(value)) continue;
    const auto text = "[true, [], \"Hold\", \"\", " + shortest_float_text(value) + "]";
    const auto read = parse_wink_config(text);
    ASSERT_TRUE(read) << text;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(read->trigger), bits) << text;
  }
}

TEST_F(WinkFile, SaveWritesTheTextAndLoadReadsItBack) {
  WinkConfig config;
  config.keys = {87, 88};
  config.label = "F11 + F12";
  ASSERT_TRUE(save_wink_config(config));
  EXPECT_EQ(testing::read_file(folder_ / "wink.json"), wink_config_text(config));
  expect_same_record(load_wink_config(), config);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "wink.json.tmp"));
}

TEST_F(WinkFile, SaveReplacesTheFileInOneStep) {
  // A second name for the old file shows whether the save made a new file (replaced)
  // or rewrote the old one in place.
  folder_.write("wink.json", "old");
  std::filesystem::create_hard_link(folder_ / "wink.json", folder_ / "old_name.json");
  ASSERT_TRUE(save_wink_config(WinkConfig{}));
  EXPECT_EQ(testing::read_file(folder_ / "wink.json"), DEFAULT_TEXT);
  EXPECT_EQ(testing::read_file(folder_ / "old_name.json"), "old");
}

TEST_F(WinkFile, SaveWritesInPlaceWhenNoFileCanBeMadeBesideIt) {
  folder_.write("wink.json", "old");
  std::filesystem::create_hard_link(folder_ / "wink.json", folder_ / "old_name.json");
  std::filesystem::create_directory(folder_ / "wink.json.tmp");
  ASSERT_TRUE(save_wink_config(WinkConfig{}));
  EXPECT_EQ(testing::read_file(folder_ / "wink.json"), DEFAULT_TEXT);
  EXPECT_EQ(testing::read_file(folder_ / "old_name.json"), DEFAULT_TEXT);
}

TEST_F(WinkFile, SaveThatCannotWriteGivesTheSystemsTextAndLeavesNoTemporaryFile) {
  std::filesystem::create_directory(folder_ / "wink.json");
  const auto saved = save_wink_config(WinkConfig{});
  ASSERT_FALSE(saved);
  EXPECT_FALSE(saved.error().empty());
  EXPECT_FALSE(std::filesystem::exists(folder_ / "wink.json.tmp"));
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "wink.json"));
}

}  // namespace
}  // namespace veltrane::wink
