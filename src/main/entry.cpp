#include "main/entry.h"

#include <fmt/format.h>

#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "log/log.h"
#include "main/engine_links.h"
#include "main/headless.h"
#include "main/shell_names.h"
#include "main/signal_modes.h"
#include "main/status_mode.h"
#include "platform/named_mutex.h"

namespace veltrane::main {
namespace {

// The calibration overlay, in this process: no logging, no runtime, no single-instance
// check. The transparency thread finds the window on its own and is never waited for.
int run_calibrate(const Dependencies& dependencies) {
  try {
    std::thread(dependencies.overlay_transparency_thread).detach();
  } catch (const std::system_error&) {
    // Without the thread the overlay only stays opaque.
  }
  // Whatever the window shell gives back, a failure to open the window included, the
  // mode ends normally.
  if (dependencies.calibration_window) dependencies.calibration_window();
  return exit_success;
}

// The single-instance check comes before the log set-up, so a second launch leaves the
// running instance's log file alone.
int run_main_window(const Dependencies& dependencies) {
  const auto instance = platform::NamedMutex::create(single_instance_name, true, platform::NameApi::Wide);
  if (instance && instance->already_existed) {
    dependencies.console.err("Veltrane is already running.\n");
    return exit_success;
  }
  log::setup();
  // Logged and passed over: each tracking session reports its own failure.
  if (const auto runtime = init_onnx_runtime(); !runtime) log::error(log_target, "{}", runtime.error());
  if (const auto shown = dependencies.main_window(); !shown) {
    // Logged as well: a program started from its icon has no standard error, and the
    // log is what `--status` shows.
    const std::string text = fmt::format("failed to start Veltrane: {}", shown.error());
    log::error(log_target, "{}", text);
    dependencies.console.err(text + "\n");
    return exit_failure;
  }
  return exit_success;
}

}  // namespace

int run(std::span<const Argument> arguments, const Dependencies& dependencies) {
  const CommandLine command = parse_command_line(arguments);
  // In every mode, before the mode is chosen; only `--start` uses it. The file's stamp
  // comes first: the headless session's wink worker reloads a file saved after it.
  const WinkConfigStamp wink_stamp = wink_config_stamp();
  WinkConfig wink = load_wink_config();

  const Mode mode = command.mode();
  switch (mode) {
    case Mode::Status:
      return run_status(dependencies.console);
    case Mode::Recenter:
      return run_recenter(dependencies.console);
    case Mode::Calibrate:
      return run_calibrate(dependencies);
    case Mode::Stop:
      return run_stop(dependencies.console);
    case Mode::Start:
    case Mode::MainWindow:
      break;
  }

  if (mode == Mode::MainWindow) return run_main_window(dependencies);

  log::setup();
  return run_headless({command.camera_index, command.cpu_only, std::move(wink), wink_stamp}, dependencies);
}

}  // namespace veltrane::main
