#pragma once
// What the Settings tab does beyond editing values: saving the wink settings after a
// change, and starting the calibration overlay as a second process.
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/process_launch.h"
#include "wink/wink_config.h"

namespace veltrane::ui::tab_settings {

inline constexpr std::string_view log_target = "veltrane::ui::tab_settings";

// Writes the whole record to "wink.json". A failure is logged as a warning with the
// system's text and goes no further: the record in memory keeps the change, and the
// next change tries again.
void save_wink_settings(const wink::WinkConfig& wink);

// Starts a program as a new process; the product's is platform::launch_process with
// the system's default creation settings. Tests hand in their own.
using ProcessStart = std::function<std::expected<platform::LaunchedProcess, platform::SystemError>(
    const std::filesystem::path& program, std::span<const std::string> arguments)>;

std::expected<platform::LaunchedProcess, platform::SystemError> start_with_default_settings(
    const std::filesystem::path& program, std::span<const std::string> arguments);

inline constexpr std::string_view CALIBRATE_ARGUMENT = "--calibrate";

// Starts this program again with the one argument "--calibrate" and lets go of the new
// process at once. Nothing checks whether tracking runs or an overlay is open already;
// a missing executable path or a failed start is dropped silently.
void start_calibration_overlay(const ProcessStart& start);

}  // namespace veltrane::ui::tab_settings
