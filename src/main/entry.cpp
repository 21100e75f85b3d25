#include "main/entry.h"

#include <fmt/format.h>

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
    dependencies.console.err(fmt::format("failed to start Veltrane: {}\n", shown.error()));
    return exit_failure;
  }
  return exit_success;
}

}  // namespace

int run(std::span<const Argument> arguments, const Dependencies& dependencies) {
  const CommandLine command = parse_command_line(arguments);
  // In every mode, before the mode is chosen; only `--start` uses it.
  WinkConfig wink = load_wink_config();

  const Mode mode = command.mode();
  switch (mode) {
    case Mode::Status:
      return run_status(dependencies.console);
    case Mode::Recenter:
      return run_recenter(dependencies.console);
    case Mode::Calibrate:
      // The calibration overlay is not built yet. It sets up no logging either way.
      return exit_success;
    case Mode::Stop:
      return run_stop(dependencies.console);
    case Mode::Start:
    case Mode::MainWindow:
      break;
  }

  if (mode == Mode::MainWindow) return run_main_window(dependencies);

  log::setup();
  return run_headless({command.camera_index, command.cpu_only, std::move(wink)}, dependencies);
}

}  // namespace veltrane::main
