#pragma once
// `--start`: one tracker without a window, with a live status line on standard error,
// stopped through the named stop event and recentred through F9 or `--recenter`.
#include <cstdint>
#include <optional>
#include <string>

#include "main/dependencies.h"
#include "main/engine_links.h"
#include "platform/process_launch.h"
#include "tracking/records/session_records.h"

namespace veltrane::main {

struct HeadlessRequest {
  std::uint64_t camera_index = 0;
  bool cpu_only = false;
  WinkConfig wink;
  WinkConfigStamp wink_stamp;  // "wink.json"'s stamp, taken before `wink` was read
};

// "yaw=  +1.5 pitch= -12.3 roll=  +0.0  fps=30.0  ": the angles relative to the
// centre and the frame rate, with no line end; the loop rewrites it in place.
std::string format_status_line(const tracking::pipeline::PoseSnapshot& pose);

// The headless tracker's session: the request's camera, backend and wink settings,
// and fixed tuning that the main window's settings never change.
SessionParams headless_session_params(TrackerStatusHandle status, FreeTrackOutputHandle output, HeadlessRequest request);

// Starts the "TrackIR.exe" found next to the executable, without waiting for it; warns
// when it is missing or cannot start. Nothing when the executable's folder is unknown.
std::optional<platform::LaunchedProcess> launch_trackir_dummy();

// Runs the mode to its end and gives the process's exit code: 0 after a stop, 1 when
// the stop event cannot be created, a thread cannot start or tracking fails.
int run_headless(HeadlessRequest request, const Dependencies& dependencies);

}  // namespace veltrane::main
