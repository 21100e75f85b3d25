#include "main/headless.h"

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "log/log.h"
#include "main/shell_names.h"
#include "platform/named_event.h"
#include "platform/path_text.h"
#include "platform/process_paths.h"

namespace veltrane::main {
namespace {

constexpr std::string_view trackir_dummy_name = "TrackIR.exe";
constexpr auto status_interval = std::chrono::milliseconds(500);

// Detached from the start: nothing ever joins the mode's threads, the process's end
// stops them. A thread the system refuses is reported and ends the mode.
template <class Body>
bool start_detached(Body body, std::string_view what, const Console& console) {
  try {
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error& error) {
    console.err(fmt::format("failed to start the {} thread: {}\n", what, error.what()));
    return false;
  }
}

}  // namespace

std::string format_status_line(const tracking::pipeline::PoseSnapshot& pose) {
  // The alignment is explicit: fmt pads "nan" and "inf" on the right by default.
  return fmt::format("yaw={:>+6.1f} pitch={:>+6.1f} roll={:>+6.1f}  fps={:.1f}  ", pose.yaw, pose.pitch, pose.roll,
                     pose.fps);
}

SessionParams headless_session_params(TrackerStatusHandle status, FreeTrackOutputHandle output,
                                      HeadlessRequest request) {
  return SessionParams{
      .status = std::move(status),
      .output = std::move(output),
      .camera_index = request.camera_index,
      .cpu_only = request.cpu_only,
      .yaw_scale = tracking::pipeline::headless_yaw_scale,
      .pitch_scale = tracking::pipeline::headless_pitch_scale,
      .roll_scale = tracking::pipeline::headless_roll_scale,
      .dead_zone = tracking::pipeline::headless_dead_zone_degrees,
      .smoothing = tracking::pipeline::headless_smoothing,
      .wink = std::move(request.wink),
      .wink_stamp = request.wink_stamp,
      .spike_clamp = true,
      .shaping = ChannelShaping{},
  };
}

std::optional<platform::LaunchedProcess> launch_trackir_dummy() {
  const auto folder = platform::executable_folder();
  if (!folder) return std::nullopt;
  const auto path = *folder / trackir_dummy_name;
  std::error_code error;
  const auto metadata = std::filesystem::status(path, error);
  if (error || metadata.type() == std::filesystem::file_type::not_found) {
    log::warn(log_target,
              "TrackIR.exe not found next to executable at {}; Star Citizen may not enable head tracking without it",
              platform::path_text(path));
    return std::nullopt;
  }
  auto launched = platform::launch_without_window(path);
  if (!launched) {
    log::warn(log_target, "failed to launch TrackIR.exe dummy: {}", launched.error().message);
    return std::nullopt;
  }
  return std::move(*launched);
}

int run_headless(HeadlessRequest request, const Dependencies& dependencies) {
  const Console& console = dependencies.console;

  // Reported here and not logged; tracking goes on and its sessions report their own failures.
  if (const auto runtime = init_onnx_runtime(); !runtime) console.err(fmt::format("{}\n", runtime.error()));

  // Never waited for: the dummy outlives this process.
  const auto dummy = launch_trackir_dummy();

  if (!start_detached(dependencies.recenter_hotkey_thread, "recenter hot-key", console)) return exit_failure;

  // Never reset here; another instance's event of the same name is shared.
  const auto stop = platform::NamedEvent::create(stop_event_name, platform::NameApi::Wide);
  if (!stop) {
    console.err("CreateEventW failed\n");
    return exit_failure;
  }

  const auto status = tracking::pipeline::make_tracker_status();
  auto output = open_freetrack_output();
  status->set_running(true);
  auto session = [body = dependencies.headless_session_thread,
                  params = headless_session_params(status, std::move(output), std::move(request))]() mutable {
    body(std::move(params));
  };
  if (!start_detached(std::move(session), "tracking", console)) return exit_failure;
  console.err("Tracking active. Run with --stop to quit.\n");

  for (;;) {
    if (stop->wait(status_interval) == platform::NamedEvent::WaitResult::Signalled) {
      console.err("Stop signal received.\n");
      break;
    }
    const auto fields = status->copy();
    if (!fields.running) {
      if (fields.last_error) {
        console.err(fmt::format("Pipeline error: {}\n", *fields.last_error));
        return exit_failure;
      }
      break;
    }
    // Frozen while no face is found; nothing at all before the first one.
    if (fields.pose) console.err(fmt::format("\r{}", format_status_line(*fields.pose)));
  }

  status->set_running(false);
  console.err("\nVeltrane stopped.\n");
  return exit_success;
}

}  // namespace veltrane::main
