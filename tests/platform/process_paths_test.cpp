/*
 * Tests of the process's own paths: the executable and its folder, the override that tests use to
 * give the process another folder or none, the fallback to the working directory, the temporary
 * folder, and the UTF-8 text that path_text makes from a path.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <type_traits>

#include "platform/path_text.h"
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
    // Each override lasts to the end of its block. The last check shows the real folder comes back
    // afterwards.
    testing::ExecutableFolderOverride own(std::filesystem::path("elsewhere"));
    EXPECT_EQ(executable_folder(), std::filesystem::path("elsewhere"));
  }
  {
    testing::ExecutableFolderOverride none(std::nullopt);
    EXPECT_FALSE(executable_folder());
  }
  EXPECT_EQ(executable_folder(), executable_path()->parent_path());
}

TEST(ProcessPaths, FilesBesideTheExecutableFallBackToTheWorkingDirectory) {
  struct Case {
    const char* what;
    std::optional<std::filesystem::path> folder;
    std::filesystem::path expected;
  };
  // Both an absent folder and an empty path fall back to ".".
  const Case cases[] = {
      {"a folder", std::filesystem::path("somewhere") / "bin", std::filesystem::path("somewhere") / "bin"},
      {"no folder", std::nullopt, "."},
      {"an empty folder", std::filesystem::path(), "."},
  };
  for (const auto& c : cases) {
    testing::ExecutableFolderOverride folder(c.folder);
    EXPECT_EQ(executable_folder_or_working_directory(), c.expected) << c.what;
  }
}

TEST(PathText, IsTheNameInUtf8AndShowsALoneSurrogateAsReplacement) {
  const std::string separator(1, static_cast<char>(std::filesystem::path::preferred_separator));
  // é comes out as the UTF-8 bytes C3 A9, joined to the file name by the platform's preferred
  // separator.
  EXPECT_EQ(path_text(std::filesystem::path(u8"caf\u00e9") / "face.onnx"), "caf\xC3\xA9" + separator + "face.onnx");
  // A lone surrogate can only be built where paths hold wchar_t. The unpaired 0xD800 comes out as
  // U+FFFD, the bytes EF BF BD.
  if constexpr (std::is_same_v<std::filesystem::path::value_type, wchar_t>) {
    const std::filesystem::path broken(std::wstring{L'a', static_cast<wchar_t>(0xD800), L'b'});
    EXPECT_EQ(path_text(broken), "a\xEF\xBF\xBD" "b");
  }
}

TEST(ProcessPaths, TemporaryFolderExists) {
  const auto temp = temp_folder();
  ASSERT_TRUE(temp);
  EXPECT_TRUE(std::filesystem::is_directory(*temp));
}

}  // namespace
}  // namespace veltrane::platform
