#include "ui/tab_settings/tab_actions.h"

#include <array>

#include "log/log.h"
#include "platform/process_paths.h"

namespace veltrane::ui::tab_settings {

void save_wink_settings(const wink::WinkConfig& wink) {
  const auto saved = wink::save_wink_config(wink);
  if (!saved) log::warn(log_target, "could not save wink.json: {}", saved.error());
}

std::expected<platform::LaunchedProcess, platform::SystemError> start_with_default_settings(
    const std::filesystem::path& program, std::span<const std::string> arguments) {
  return platform::launch_process(program, arguments, platform::LaunchWindow::Default);
}

void start_calibration_overlay(const ProcessStart& start) {
  const auto program = platform::executable_path();
  if (!program) return;
  const std::array<std::string, 1> arguments{std::string(CALIBRATE_ARGUMENT)};
  // The overlay runs on by itself: its handles are closed here, whether it started or not.
  (void)start(*program, arguments);
}

}  // namespace veltrane::ui::tab_settings
