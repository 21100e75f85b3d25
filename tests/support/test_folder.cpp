/*
 * Gives each test a folder under bin/sandbox named after the running gtest test; it is emptied on
 * creation and removed at the end unless the test failed. Helpers write, copy and read files
 * there, and a scoped object overrides the executable folder for in-process code.
 */
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/process_paths.h"

namespace veltrane::testing {
namespace {

std::string current_test_name() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test, every folder gets this name.
  if (info == nullptr) return "no_test";
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name) {
    // Keeps the name one path component; parameterized gtest names contain '/'.
    if (c == '/' || c == '\\' || c == ':') c = '_';
  }
  return name;
}

}  // namespace

std::filesystem::path bin_folder() {
  auto path = platform::executable_path();
  // Without a known executable path, the current directory is used.
  return path ? path->parent_path() : std::filesystem::current_path();
}

TestFolder::TestFolder() : TestFolder(current_test_name()) {}

TestFolder::TestFolder(std::string_view name) : path_(bin_folder() / "sandbox" / std::string(name)) {
  std::error_code ignored;
  // Clears what an earlier run left; create_directories throws if the folder cannot be made.
  std::filesystem::remove_all(path_, ignored);
  std::filesystem::create_directories(path_);
}

TestFolder::~TestFolder() {
  // Kept when the test failed, so its files can be looked at.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The folder is destroyed inside the test, so the test's result is already known here.
  if (info != nullptr && info->result()->Failed()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TestFolder::write(std::string_view name, std::string_view bytes) const {
  const auto file = path_ / name;
  // Binary mode writes the bytes unchanged; trunc replaces an existing file.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file;
}

std::filesystem::path TestFolder::copy_from_bin(std::string_view name) const {
  const auto target = path_ / name;
  // Overwriting lets a test copy the same file twice; copy_file throws if the source is missing.
  std::filesystem::copy_file(bin_folder() / name, target, std::filesystem::copy_options::overwrite_existing);
  return target;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // A file that cannot be opened gives an empty string.
  text << in.rdbuf();
  return text.str();
}

ExecutableFolderOverride::ExecutableFolderOverride(std::optional<std::filesystem::path> folder) {
  platform::override_executable_folder_for_testing(std::move(folder));
}

// The override lasts exactly as long as this object.
ExecutableFolderOverride::~ExecutableFolderOverride() { platform::clear_executable_folder_override_for_testing(); }

}  // namespace veltrane::testing
