/*
 * Tests the Settings tab's two side actions: writing the wink record to "wink.json" in the
 * executable's folder, and starting the calibration overlay. The WinkSave fixture gives each test
 * a fresh folder, points the executable folder at it and captures the log, so a test can read back
 * both the file and any warning. The calibration tests pass a recording ProcessStart callable in
 * place of a real launch. Off Windows, one more test checks the default launcher through the
 * launches kept by platform::standin.
 */
#include "ui/tab_settings/tab_actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "main/capture.h"
#include "platform/process_paths.h"
#include "support/test_folder.h"
#ifndef _WIN32
#include "platform/standin/testing.h"
#endif

namespace veltrane::ui::tab_settings {
namespace {

using veltrane::testing::ExecutableFolderOverride;
using veltrane::testing::TestFolder;

class WinkSave : public ::testing::Test {
 protected:
  TestFolder folder;
  // Declared after folder on purpose, since members are built in order and this one reads
  // folder.path().
  ExecutableFolderOverride exe_folder{folder.path()};
  main::testing::CapturedLog log;
};

TEST_F(WinkSave, WritesTheWholeRecordBesideTheExecutable) {
  wink::WinkConfig wink;
  wink.mode = wink::WinkMode::Tap;
  wink.keys = {42, 30, 48, 57};
  wink.label = "typed by hand";
  wink.trigger = 0.4f;
  wink.debounce = 3;
  save_wink_settings(wink);
  // The file must match the full text of the record, trigger and debounce included, not only the
  // fields the tab shows.
  EXPECT_EQ(veltrane::testing::read_file(folder / "wink.json"), wink::wink_config_text(wink));
  EXPECT_EQ(log.text(), "");
}

// Tests run as root, so a write-protected file would be written all the same: a folder
// in the file's place cannot be replaced or written.
TEST_F(WinkSave, FailureWarnsWithTheSystemsTextEveryTime) {
  std::filesystem::create_directory(folder / "wink.json");
  save_wink_settings(wink::WinkConfig{});
  const std::string first = log.text();
  EXPECT_NE(first.find(" WARN veltrane::ui::tab_settings: could not save wink.json: "), std::string::npos) << first;
  // One failed save gives exactly one log line.
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1) << first;
  // Something after the colon: the system's own text.
  EXPECT_GT(first.size(), first.find("wink.json: ") + std::string_view("wink.json: \n").size()) << first;
  // The next change tries again and warns again.
  save_wink_settings(wink::WinkConfig{});
  // Only the log text added by the second save.
  const std::string second = log.text().substr(first.size());
  // Compared from " WARN" on, so anything earlier on each line may differ between the two
  // warnings.
  EXPECT_EQ(second.substr(second.find(" WARN")), first.substr(first.find(" WARN")));
  // A failed save leaves the blocking folder in place.
  EXPECT_TRUE(std::filesystem::is_directory(folder / "wink.json"));
}

// One recorded call; the arguments are copied out because the span only views the caller's
// storage.
struct RecordedStart {
  std::filesystem::path program;
  std::vector<std::string> arguments;
};

TEST(CalibrationOverlay, StartsThisProgramWithOnlyTheCalibrateArgumentOncePerCall) {
  main::testing::CapturedLog log;
  std::vector<RecordedStart> starts;
  const ProcessStart record = [&](const std::filesystem::path& program, std::span<const std::string> arguments)
      -> std::expected<platform::LaunchedProcess, platform::SystemError> {
    starts.push_back({program, {arguments.begin(), arguments.end()}});
    // A default LaunchedProcess counts as a successful start.
    return platform::LaunchedProcess{};
  };
  start_calibration_overlay(record);
  start_calibration_overlay(record);
  ASSERT_EQ(starts.size(), 2u);
  for (const auto& start : starts) {
    EXPECT_EQ(start.program, platform::executable_path().value());
    EXPECT_EQ(start.arguments, std::vector<std::string>{"--calibrate"});
  }
  EXPECT_EQ(log.text(), "");
}

TEST(CalibrationOverlay, FailedStartIsDroppedSilently) {
  main::testing::CapturedLog log;
  int calls = 0;
  start_calibration_overlay([&](const std::filesystem::path&, std::span<const std::string>)
                                -> std::expected<platform::LaunchedProcess, platform::SystemError> {
    ++calls;
    // The error also ends the call: the test expects one attempt, no retry and nothing logged.
    return std::unexpected(platform::SystemError{2, "The system cannot find the file specified."});
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(log.text(), "");
}

#ifndef _WIN32
TEST(CalibrationOverlay, ProductStartUsesTheDefaultCreationSettings) {
  // The launch record is shared, so the test counts from its size before the call.
  const auto before = platform::standin::launches().size();
  const std::vector<std::string> arguments{"--calibrate"};
  ASSERT_TRUE(start_with_default_settings("/opt/veltrane/veltrane", arguments));
  const auto launches = platform::standin::launches();
  ASSERT_EQ(launches.size(), before + 1);
  EXPECT_EQ(launches.back().program, "/opt/veltrane/veltrane");
  EXPECT_EQ(launches.back().arguments, arguments);
  EXPECT_EQ(launches.back().window, platform::LaunchWindow::Default);
}
#endif

}  // namespace
}  // namespace veltrane::ui::tab_settings
