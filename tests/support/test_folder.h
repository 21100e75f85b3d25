#pragma once
// A folder of one test's own, under the test executables' folder (bin/sandbox/),
// named after the running test and emptied when the test starts.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veltrane::testing {

class TestFolder {
 public:
  TestFolder();  // named after the current gtest test
  explicit TestFolder(std::string_view name);
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  // Writes bytes to a file in the folder and returns its path.
  std::filesystem::path write(std::string_view name, std::string_view bytes) const;
  // Copies a file of the test executables' folder (an executable, a DLL, a model) here.
  std::filesystem::path copy_from_bin(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

// The folder that holds the test executables, the runtime library and the models.
std::filesystem::path bin_folder();
std::string read_file(const std::filesystem::path& path);

// Gives in-process code its own executable folder for the test's life.
class ExecutableFolderOverride {
 public:
  explicit ExecutableFolderOverride(std::optional<std::filesystem::path> folder);
  ~ExecutableFolderOverride();
};

}  // namespace veltrane::testing
