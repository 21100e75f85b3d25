/*
 * Checks the calibration file format from both sides. calibration_text and calibration_number_text
 * must produce exact bytes, and parse_calibration must read them back bit for bit. The reader
 * accepts a JSON object of named keys or an array of six to twelve numbers, and returns an empty
 * result for any other text. Results are compared through expect_same_bits, which walks
 * calibration_fields so a mismatch names its key. The file tests point the executable folder at a
 * temporary folder with ExecutableFolderOverride, then go through calibration_path,
 * save_calibration and load_calibration as well as the path-taking write and read functions.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "calibration/calibration_file.h"
#include "../run/run_fixtures.h"
#include "support/test_folder.h"

namespace veltrane::calibration {
namespace {

constexpr float inf = std::numeric_limits<float>::infinity();

// The run of the overlay's worked example and the file it writes.
const Calibration example{1.0f, -3.2f, 0.45f, 3.804994f, 4.1189933f, 1.0f,
                          3.8186157f, 3.7914696f, 4.090909f, 4.1474657f, 11.0f, -20.95f};
// Shared with the run fixtures, so the writer test and the save test compare against the same
// bytes.
constexpr std::string_view example_text = test_runs::example_calibration_text;

// Equal bit for bit, so -0.0 and 0.0 differ.
void expect_same_bits(const Calibration& actual, const Calibration& expected) {
  // Each entry pairs a key with a pointer to a float member. bit_cast makes -0.0 differ from 0.0,
  // which EXPECT_EQ on the floats themselves would treat as equal.
  for (const auto& field : calibration_fields) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.*field.value), std::bit_cast<std::uint32_t>(expected.*field.value))
        << field.key << ": " << actual.*field.value << " vs " << expected.*field.value;
  }
}

// A byte-for-byte comparison of the whole text, so any change to key order, spacing, line ends or
// number format fails here.
TEST(CalibrationWriter, WritesTheFourteenLinesExactly) {
  EXPECT_EQ(calibration_text(example), example_text);
}

TEST(CalibrationWriter, WritesEachValueAsItsShortestDecimal) {
  struct Case {
    float value;
    const char* text;
  };
  // The cases fix the format. Whole numbers keep ".0". Plain decimals cover shortest digits from
  // 0.000001 up to, but not including, 10^13. Outside that range the exponent form is used, with
  // no leading zeros and an explicit "+". Every non-finite value becomes null.
  const Case cases[] = {
      {1.0f, "1.0"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {12.0f, "12.0"},
      {-20.95f, "-20.95"},
      {0.1f, "0.1"},
      {123456.7f, "123456.7"},
      {16777216.0f, "16777216.0"},
      {0.000001f, "0.000001"},
      {1.25e-6f, "0.00000125"},
      {9.999999e-7f, "9.999999e-7"},
      {1e-7f, "1e-7"},
      {-1.5e-7f, "-1.5e-7"},
      {1e-45f, "1e-45"},
      {1e12f, "1000000000000.0"},  // not the exact integer 999999995904
      {9.999999e12f, "9999999000000.0"},
      {1e13f, "1e+13"},  // the float lies below 10^13, its shortest digits do not
      {1.5e13f, "1.5e+13"},
      {3.4028235e38f, "3.4028235e+38"},
      {7.038531e-26f, "7.0385307e-26"},  // "7.038531e-26" reads back as its neighbour through a double
      {inf, "null"},
      {-inf, "null"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(calibration_number_text(c.value), c.text) << c.value;
}

// The awkward values sit on both sides of each plain/exponent threshold, plus -0.0, the smallest
// subnormal and the largest float. 16777217.0f is already the float 16777216 and 1/3 needs every
// digit.
TEST(CalibrationReader, ReadsBackWhatWasWritten) {
  expect_same_bits(*parse_calibration(example_text), example);
  const Calibration awkward{-0.0f, 1e-45f, 3.4028235e38f, -1e-7f, 1.5e13f, 1e13f,
                            0.000001f, 9.999999e-7f, 16777217.0f, -123456.7f, 1.0f / 3.0f, 0.1f};
  const auto back = parse_calibration(calibration_text(awkward));
  ASSERT_TRUE(back);
  expect_same_bits(*back, awkward);
}

// Writing and reading disagree on purpose here: the writer emits null for a non-finite value, but
// the reader does not take null, so such a calibration cannot round-trip.
TEST(CalibrationReader, ANonFiniteValueIsWrittenAsNullAndThenNotAccepted) {
  Calibration c = example;
  c.gain_pitch_down = inf;
  const std::string text = calibration_text(c);
  EXPECT_NE(text.find("\"gain_pitch_down\": null"), std::string::npos);
  EXPECT_FALSE(parse_calibration(text));
}

// Only the six required keys, with integer, negative and fractional values.
constexpr std::string_view six_keys =
    R"({"center_yaw": 1.5, "center_pitch": -2, "center_roll": 0.25, "gain_yaw": 3, "gain_pitch": 4, "gain_roll": 1})";

// The body of six_keys with one value replaced.
std::string six_keys_with(std::string_view key, std::string_view value) {
  std::string text(six_keys);
  // Skips the quote, key, quote, colon and space, key.size() + 4 characters in all. For
  // "center_yaw" at index 1 the value starts at 15. The key must appear in six_keys.
  const std::size_t at = text.find(std::string("\"") + std::string(key) + "\": ") + key.size() + 4;
  // The old value ends at the next ',' or '}', so the new value must contain neither.
  text.replace(at, text.find_first_of(",}", at) - at, value);
  return text;
}

TEST(CalibrationReader, ANumberThatGivesNoFiniteFloatIsNotAccepted) {
  // Taken as an infinity, it would turn every output of the tracker into NaN.
  for (const std::string_view number : {"1e39", "-1e39", "1e400", "-1e400", "3.40282357e38"}) {
    EXPECT_FALSE(parse_calibration(six_keys_with("center_yaw", number))) << number;
    // The same number as the sixth element of the array form must be rejected too.
    EXPECT_FALSE(parse_calibration(std::string("[0, 0, 0, 1, 1, ") + std::string(number) + "]")) << number;
  }
  // Finite floats, however far out, are taken unchanged; below the smallest float is zero.
  struct Case {
    const char* number;
    float value;
  };
  // 3.4028235677973e38 lies below the point where rounding would reach infinity. Underflow yields
  // a zero that keeps the sign of the text.
  const Case finite[] = {
      {"3.4028235e38", 3.4028235e38f},
      {"3.4028235677973e38", 3.4028235e38f},  // rounds down to the largest float
      {"-3.4028235e38", -3.4028235e38f},
      {"1e-46", 0.0f},
      {"1e-400", 0.0f},
      {"-1e-400", -0.0f},
  };
  for (const auto& c : finite) {
    const auto read = parse_calibration(six_keys_with("gain_roll", c.number));
    ASSERT_TRUE(read) << c.number;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(read->gain_roll), std::bit_cast<std::uint32_t>(c.value)) << c.number;
  }
}

// The six optional fields default to zero when their keys are absent.
TEST(CalibrationReader, TheSixRequiredKeysAloneLeaveTheOthersZero) {
  const auto c = parse_calibration(six_keys);
  ASSERT_TRUE(c);
  expect_same_bits(*c, Calibration{1.5f, -2.0f, 0.25f, 3.0f, 4.0f, 1.0f, 0, 0, 0, 0, 0, 0});
}

// Array elements fill the fields in declaration order, the same order as the key list in
// AcceptsAllValuesWrittenAsIntegers. Five or thirteen numbers, or none at all, are rejected.
TEST(CalibrationReader, AcceptsTheArrayFormOfSixToTwelveNumbers) {
  const auto six = parse_calibration("[0, 0, 0, 1, 1, 1]");
  ASSERT_TRUE(six);
  expect_same_bits(*six, Calibration{0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0});
  const auto twelve = parse_calibration("[1,2,3,4,5,6,7,8,9,10,11,12.5]");
  ASSERT_TRUE(twelve);
  expect_same_bits(*twelve, Calibration{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12.5f});
  EXPECT_FALSE(parse_calibration("[0, 0, 0, 1, 1]"));
  EXPECT_FALSE(parse_calibration("[1,2,3,4,5,6,7,8,9,10,11,12,13]"));
  EXPECT_FALSE(parse_calibration("[]"));
}

// 16777217 is exact as a double and ties to the even float 16777216. Both "-0" and "-0e5" keep the
// sign. "1E-0" tests a capital E with an exponent of zero, and 2^64 is an integer wider than 64
// bits.
TEST(CalibrationReader, ReadsEachNumberAsA64BitFloatFirst) {
  // Just below the midpoint of two floats: the nearest double is the midpoint itself,
  // which then rounds to the even float, one step above the float nearest the text.
  const auto c = parse_calibration(
      R"({"center_yaw": 1.000000178813934326171874999, "center_pitch": 16777217, "center_roll": -0,
          "gain_yaw": -0e5, "gain_pitch": 1E-0, "gain_roll": 18446744073709551616})");
  ASSERT_TRUE(c);
  // The midpoint is 1 + 1.5 epsilon. A tie goes to the float whose last mantissa bit is even,
  // which is 1 + 2 epsilon.
  EXPECT_EQ(c->center_yaw, 1.0f + 2.0f * std::numeric_limits<float>::epsilon());
  EXPECT_EQ(c->center_pitch, 16777216.0f);
  EXPECT_TRUE(std::signbit(c->center_roll)) << "-0 is the float -0.0";
  EXPECT_TRUE(std::signbit(c->gain_yaw));
  EXPECT_EQ(c->gain_pitch, 1.0f);
  EXPECT_EQ(c->gain_roll, 18446744073709551616.0f);
}

// Unknown keys may hold any JSON value, may repeat and may even hold out-of-range numbers.
// Matching is case-sensitive, so "Center_Yaw" is simply unknown. White space around the document
// is allowed.
TEST(CalibrationReader, AcceptsKeysInAnyOrderAndSkipsUnknownOnes) {
  const std::string_view accepted[] = {
      R"({"gain_roll": 1, "gain_pitch": 4, "gain_yaw": 3, "center_roll": 0.25, "center_pitch": -2, "center_yaw": 1.5})",
      R"({"comment": "made by hand", "center_yaw": 1.5, "center_pitch": -2, "center_roll": 0.25,
          "gain_yaw": 3, "gain_pitch": 4, "gain_roll": 1, "extra": {"center_yaw": "x", "a": [null, true, {}]},
          "extra": null, "Center_Yaw": false, "big": 1e400, "small": -1e-400, "deep": [[[[[[[[1]]]]]]]]})",
      // Keys are compared after unescaping.
      R"({"center\u005fyaw": 1.5, "center_pitch": -2, "center_roll": 0.25, "gain_yaw": 3, "gain_pitch": 4,
          "gain_roll": 1})",
      " \t\r\n{\"center_yaw\": 1.5, \"center_pitch\": -2, \"center_roll\": 0.25, \"gain_yaw\": 3, \"gain_pitch\": 4, "
      "\"gain_roll\": 1}\n\r\t ",
  };
  for (const auto text : accepted) {
    const auto c = parse_calibration(text);
    ASSERT_TRUE(c) << text;
    expect_same_bits(*c, Calibration{1.5f, -2.0f, 0.25f, 3.0f, 4.0f, 1.0f, 0, 0, 0, 0, 0, 0});
  }
}

TEST(CalibrationReader, RejectsEverythingElseSilently) {
  const std::string six(six_keys);
  // Drops the first and last characters, the braces.
  const std::string body = six.substr(1, six.size() - 2);  // the six pairs without braces
  // Rejected inputs include a byte-order mark, trailing text or comments, a trailing comma, and a
  // known key given twice (even when spelled with an escape). A missing required key is rejected
  // too, and so is an optional key whose value is not a number. So are bytes that are not UTF-8 or
  // that encode a surrogate, NUL bytes, numbers outside JSON grammar, unclosed objects, and arrays
  // holding anything but numbers.
  const std::string rejected[] = {
      "",
      "   ",
      "null",
      "1.5",
      "\"text\"",
      "{}",
      "\xEF\xBB\xBF" + six,  // a byte-order mark
      six + " x",
      six + six,
      six + " // note",
      "{" + body + ",}",
      "{" + body + ", \"gain_roll\": 1}",  // a known key twice
      "{" + body + ", \"gain\\u005froll\": 1}",
      R"({"center_yaw": 1.5, "center_pitch": -2, "center_roll": 0.25, "gain_yaw": 3, "gain_pitch": 4})",
      R"({"center_yaw": 1.5, "center_pitch": -2, "center_roll": 0.25, "gain_yaw": 3, "gain_pitch": 4, "Gain_roll": 1})",
      "{" + body + ", \"gain_yaw_left\": null}",
      "{" + body + ", \"gain_yaw_left\": \"2\"}",
      "{" + body + ", \"gain_yaw_left\": true}",
      "{" + body + ", \"gain_yaw_left\": [2]}",
      "{" + body + ", \"gain_yaw_left\": {}}",
      "{" + body + ", \"note\": \"\xC3\x28\"}",  // not UTF-8
      "{" + body + ", \"note\": \"\xED\xA0\x80\"}",  // an encoded surrogate
      "{" + body + "}\xFF",
      // A NUL byte is neither white space nor the end of the text.
      six + std::string(1, '\0'),
      six + "\n" + std::string(1, '\0') + "x",
      "{" + body + ", \"note\": \"a" + std::string(1, '\0') + "b\"}",
      std::string(1, '\0') + six,
      "{" + body + ", \"gain_yaw_left\": 01}",
      "{" + body + ", \"gain_yaw_left\": -00}",
      "{" + body + ", \"gain_yaw_left\": +1}",
      "{" + body + ", \"gain_yaw_left\": NaN}",
      "{" + body + ", \"gain_yaw_left\": 1.}",
      "{" + body,
      "[0, 0, 0, 1, 1, \"1\"]",
      "[0, 0, 0, 1, 1, 1, null]",
      "[0, 0, 0, 1, 1, [1]]",
      "[[0, 0, 0, 1, 1, 1]]",
      "[0, 0, 0, 1, 1, 1] 2",
  };
  // Every case must yield an empty optional, with no error detail to check.
  for (const auto& text : rejected) EXPECT_FALSE(parse_calibration(text)) << text;
}

TEST(CalibrationFile, LivesBesideTheExecutableOrInTheWorkingDirectory) {
  testing::TestFolder folder;
  {
    // Scoped, so this override ends before the next one replaces it.
    testing::ExecutableFolderOverride beside(folder.path());
    EXPECT_EQ(calibration_path(), folder / "calibration.json");
  }
  // With no executable folder known, the path falls back to calibration.json relative to ".".
  testing::ExecutableFolderOverride none(std::nullopt);
  EXPECT_EQ(calibration_path(), std::filesystem::path(".") / "calibration.json");
}

TEST(CalibrationFile, SaveWritesTheFileWholeAndLoadReadsIt) {
  testing::TestFolder folder;
  testing::ExecutableFolderOverride beside(folder.path());
  // An absent file loads as nothing.
  EXPECT_FALSE(load_calibration());

  // Longer than the new text: the exact read on the next lines shows the save replaces the file
  // whole instead of leaving a tail of the old bytes.
  folder.write("calibration.json", std::string(4096, ' ') + "[1, 2, 3, 4, 5, 6, 7]");
  ASSERT_TRUE(save_calibration(example));
  EXPECT_EQ(testing::read_file(folder / "calibration.json"), example_text);
  const auto loaded = load_calibration();
  ASSERT_TRUE(loaded);
  expect_same_bits(*loaded, example);

  // The parent folder is not created, so writing into a missing folder fails.
  EXPECT_FALSE(write_calibration_file(folder / "missing" / "calibration.json", example));
  EXPECT_FALSE(read_calibration_file(folder / "missing" / "calibration.json"));
  EXPECT_FALSE(read_calibration_file(folder.path()));  // a folder, not a file
}

// Also names the six optional keys, in field order, confirming that integers are read for each of
// them.
TEST(CalibrationReader, AcceptsAllValuesWrittenAsIntegers) {
  const auto c = parse_calibration(
      R"({"center_yaw": -7, "center_pitch": 0, "center_roll": 2, "gain_yaw": 3, "gain_pitch": 4, "gain_roll": 1,
          "gain_yaw_left": 5, "gain_yaw_right": 0, "gain_pitch_up": 6, "gain_pitch_down": 8, "pitch_top_rel": -11,
          "yaw_left_rel": 20})");
  ASSERT_TRUE(c);
  expect_same_bits(*c, Calibration{-7, 0, 2, 3, 4, 1, 5, 0, 6, 8, -11, 20});
}

}  // namespace
}  // namespace veltrane::calibration
