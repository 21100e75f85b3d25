#pragma once
#include <filesystem>
#include <optional>

namespace veltrane::platform {

// The running executable's full path, when the system gives it.
std::optional<std::filesystem::path> executable_path();
// The folder that holds the running executable; absent when it cannot be found.
std::optional<std::filesystem::path> executable_folder();
// Where the system's files beside the executable are looked for: its folder, else
// (none found, or an empty one) the working directory, ".".
std::filesystem::path executable_folder_or_working_directory();
// The user's temporary folder as the system reports it (GetTempPath2W where the
// system has it, else GetTempPathW; TMPDIR or /tmp in the stand-in).
std::optional<std::filesystem::path> temp_folder();

// Test seams: in-process tests give each test its own executable folder (or none)
// without copying executables around. Not used by the product.
void override_executable_folder_for_testing(std::optional<std::filesystem::path> folder);
void clear_executable_folder_override_for_testing();

}  // namespace veltrane::platform
