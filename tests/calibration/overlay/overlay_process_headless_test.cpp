// veltrane.exe --calibrate where no window can open: the process ends with code 0,
// silent, and leaves no file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "support/child_process.h"
#include "support/test_folder.h"

namespace veltrane::calibration::overlay {
namespace {

std::set<std::filesystem::path> files_in(const std::filesystem::path& folder) {
  std::set<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) files.insert(entry.path());
  return files;
}

TEST(OverlayWithoutDisplay, EndsWithZeroAndWritesNothing) {
  veltrane::testing::TestFolder folder;
  veltrane::testing::ProcessSandbox sandbox(folder.path());
  const auto exe = sandbox.add_from_bin("veltrane.exe");
  const auto before = files_in(folder.path());
  const auto result = veltrane::testing::run_child(exe, sandbox.options({L"--calibrate"}));
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0u);
  EXPECT_EQ(result.out + result.err, "");
  EXPECT_EQ(files_in(folder.path()), before);
}

}  // namespace
}  // namespace veltrane::calibration::overlay
