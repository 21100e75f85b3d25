/*
 * Tests finish_run, which computes the calibration from a run's samples and writes files into the
 * executable's folder. An accepted run writes calibration.json and a calibration_samples.txt
 * report. A rejected run logs one warning and writes calibration_debug.txt.
 * ExecutableFolderOverride points that folder at a TestFolder, and nullopt makes calibration.json
 * go to the working directory with no report at all. A calibration.json that cannot be written
 * rejects the run with the system's message, while a report that cannot be written does not.
 */
#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "calibration/overlay/finish_run.h"
#include "platform/system_error.h"
#include "run_fixtures.h"
#include "support/test_folder.h"

namespace veltrane::calibration::overlay {
namespace {

namespace fs = std::filesystem;
using calibration::test_runs::capture_warnings;
using calibration::test_runs::example_samples;
using veltrane::testing::ExecutableFolderOverride;
using veltrane::testing::read_file;
using veltrane::testing::TestFolder;

// The user looked the wrong way at the two right-hand dots.
std::vector<CalibrationSample> reversed_samples() {
  // Indices 4 and 5 are TopRight and BottomRight. Moving their yaw left of the left-hand dots
  // makes compute_calibration report YawReversed.
  auto samples = example_samples();
  samples[4].yaw = -40.3f;
  samples[5].yaw = -41.9f;
  return samples;
}

// An accepted run writes no debug report and logs no warning.
TEST(FinishRun, AnAcceptedRunSavesTheCalibrationAndItsReport) {
  TestFolder folder;
  ExecutableFolderOverride beside(folder.path());
  auto warnings = capture_warnings();
  EXPECT_TRUE(finish_run(example_samples()).has_value());
  EXPECT_EQ(read_file(folder / "calibration.json"), calibration::test_runs::example_calibration_text);
  EXPECT_EQ(read_file(folder / "calibration_samples.txt"), calibration::test_runs::example_samples_report);
  EXPECT_FALSE(fs::exists(folder / "calibration_debug.txt"));
  EXPECT_TRUE(warnings->empty());
}

TEST(FinishRun, ARejectedRunWarnsAndLeavesADebugReport) {
  TestFolder folder;
  ExecutableFolderOverride beside(folder.path());
  // A calibration.json that already exists must survive a rejected run unchanged, as checked
  // below.
  folder.write("calibration.json", "kept");
  auto warnings = capture_warnings();
  const auto outcome = finish_run(reversed_samples());
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), "Left and right look reversed - face the screen and look at each dot");
  ASSERT_EQ(warnings->size(), 1u);
  EXPECT_EQ(warnings->front(),
            "veltrane::calibration::overlay: calibration rejected: Left and right look reversed - face the screen "
            "and look at each dot");
  // The debug report repeats the warning's message without the target prefix, then lists every raw
  // sample with one decimal.
  EXPECT_EQ(read_file(folder / "calibration_debug.txt"),
            "calibration rejected: Left and right look reversed - face the screen and look at each dot\n"
            "samples:\n"
            "  Center: yaw=1.2 pitch=-3.4 roll=0.5\n"
            "  TopLeft: yaw=-20.1 pitch=8.0 roll=1.0\n"
            "  BottomLeft: yaw=-19.8 pitch=-14.2 roll=0.7\n"
            "  CenterMid: yaw=0.8 pitch=-3.0 roll=0.4\n"
            "  TopRight: yaw=-40.3 pitch=7.6 roll=-0.2\n"
            "  BottomRight: yaw=-41.9 pitch=-13.9 roll=-0.1\n");
  EXPECT_EQ(read_file(folder / "calibration.json"), "kept");
  EXPECT_FALSE(fs::exists(folder / "calibration_samples.txt"));
}

// Without the executable's folder the calibration goes to the working directory and
// no report is written anywhere.
TEST(FinishRun, WithoutTheExecutablesFolderNoReportIsWritten) {
  TestFolder folder;
  // Without an executable folder, calibration.json lands in the working directory. The directory
  // is switched to the TestFolder and restored after the override's scope ends.
  const fs::path previous = fs::current_path();
  fs::current_path(folder.path());
  {
    ExecutableFolderOverride unknown(std::nullopt);
    EXPECT_TRUE(finish_run(example_samples()).has_value());
    // The rejected second run leaves the accepted run's calibration.json as it was.
    EXPECT_FALSE(finish_run(reversed_samples()).has_value());
  }
  fs::current_path(previous);
  EXPECT_EQ(read_file(folder / "calibration.json"), calibration::test_runs::example_calibration_text);
  EXPECT_FALSE(fs::exists(folder / "calibration_samples.txt"));
  EXPECT_FALSE(fs::exists(folder / "calibration_debug.txt"));
}

// A calibration the tracker will never read is no accepted run: the user is told why,
// in the system's words, and the samples are kept for a look.
TEST(FinishRun, ACalibrationThatCannotBeSavedRejectsTheRun) {
  TestFolder folder;
  // A directory in the file's place makes the save fail. The expected cause differs by platform:
  // access denied on Windows, EISDIR elsewhere.
  fs::create_directory(folder / "calibration.json");  // a folder where the file would go
  ExecutableFolderOverride beside(folder.path());
  auto warnings = capture_warnings();
  const auto outcome = finish_run(example_samples());
  ASSERT_FALSE(outcome.has_value());
#ifdef _WIN32
  const std::string cause = platform::system_message(ERROR_ACCESS_DENIED);
#else
  const std::string cause = platform::system_message(EISDIR);
#endif
  EXPECT_EQ(outcome.error(), "Could not save calibration.json: " + cause);
  ASSERT_EQ(warnings->size(), 1u);
  EXPECT_EQ(warnings->front(),
            "veltrane::calibration::overlay: calibration rejected: Could not save calibration.json: " + cause);
  // The samples report is still written when the save fails, but no debug report is.
  EXPECT_EQ(read_file(folder / "calibration_samples.txt"), calibration::test_runs::example_samples_report);
  EXPECT_FALSE(fs::exists(folder / "calibration_debug.txt"));
  EXPECT_TRUE(fs::is_directory(folder / "calibration.json"));
}

#ifdef _WIN32
// Another program holds the file open without letting others write: the file in force
// stays as it was.
TEST(FinishRun, ACalibrationFileLockedByAnotherProgramRejectsTheRun) {
  TestFolder folder;
  const auto path = folder.write("calibration.json", "kept");
  ExecutableFolderOverride beside(folder.path());
  // Sharing only FILE_SHARE_READ denies other openers write access, so finish_run meets
  // ERROR_SHARING_VIOLATION. The handle is closed before the asserts, so a failed assertion does
  // not leave the file held.
  HANDLE lock = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  const auto outcome = finish_run(example_samples());
  CloseHandle(lock);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), "Could not save calibration.json: " + platform::system_message(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(read_file(path), "kept");
}
#endif

// A report that cannot be written changes nothing.
TEST(FinishRun, AFailedReportStillAcceptsTheRun) {
  TestFolder folder;
  // A directory in place of the samples report makes that write fail, yet calibration.json is
  // still saved.
  fs::create_directory(folder / "calibration_samples.txt");
  ExecutableFolderOverride beside(folder.path());
  EXPECT_TRUE(finish_run(example_samples()).has_value());
  EXPECT_EQ(read_file(folder / "calibration.json"), calibration::test_runs::example_calibration_text);
}

}  // namespace
}  // namespace veltrane::calibration::overlay
