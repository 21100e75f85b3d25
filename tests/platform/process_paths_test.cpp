#include <gtest/gtest.h>

#include "platform/process_paths.h"
#include "support/test_folder.h"

namespace veltrane::platform {
namespace {

TEST(ProcessPaths, ExecutableFolderHoldsTheRunningExecutable) {
  const auto path = executable_path();
  ASSERT_TRUE(path);
  EXPECT_TRUE(std::filesystem::exists(*path));
  EXPECT_EQ(executable_folder(), path->parent_path());
}

TEST(ProcessPaths, TestsCanGiveTheProcessAnotherFolderOrNone) {
  {
    testing::ExecutableFolderOverride own(std::filesystem::path("elsewhere"));
    EXPECT_EQ(executable_folder(), std::filesystem::path("elsewhere"));
  }
  {
    testing::ExecutableFolderOverride none(std::nullopt);
    EXPECT_FALSE(executable_folder());
  }
  EXPECT_EQ(executable_folder(), executable_path()->parent_path());
}

TEST(ProcessPaths, TemporaryFolderExists) {
  const auto temp = temp_folder();
  ASSERT_TRUE(temp);
  EXPECT_TRUE(std::filesystem::is_directory(*temp));
}

}  // namespace
}  // namespace veltrane::platform
