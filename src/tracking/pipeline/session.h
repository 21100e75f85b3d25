#pragma once
// The tracking session: one thread that owns a camera and the two inference sessions,
// turns every camera frame into head angles and publishes them to the front end's
// status and to the FreeTrack writer.
#include <cstdint>
#include <expected>
#include <functional>

#include "camera/camera_facility.h"
#include "output/freetrack_output.h"
#include "tracking/pipeline/channel_shaping.h"
#include "tracking/pipeline/session_clock.h"
#include "tracking/records/engine_error.h"
#include "tracking/records/frame_channel.h"
#include "tracking/records/session_records.h"
#include "wink/wink_config.h"

namespace veltrane::tracking::pipeline {

// What a session thread receives. All of it is moved into the thread; the two handles
// are shared with the front end.
struct SessionParams {
  TrackerStatusHandle status;              // the front end's status record
  output::FreeTrackOutputHandle output;    // the process's FreeTrack mapping
  std::uint64_t camera_index = 0;          // which camera to open
  bool cpu_only = false;                   // run both models on the CPU only
  float yaw_scale = 0.0f;                  // gains while no calibration is loaded
  float pitch_scale = 0.0f;
  float roll_scale = 0.0f;
  float dead_zone = 0.0f;                  // degrees, half-width of the response curve's dead zone
  float smoothing = 0.0f;                  // 0 to 0.99; sets the writer's smooth time
  wink::WinkConfig wink;                   // the wink settings at the start
  wink::WinkConfigStamp wink_stamp;        // "wink.json"'s stamp when `wink` was taken
  bool spike_clamp = false;                // run the spike clamp stage
  ChannelShaping shaping;                  // read once at set-up
};

// The body of a wink worker's thread: the CPU-only flag, the wink settings with the
// file's stamp taken with them, the receiving end of the frame channel and the
// worker's run flag.
using WinkWorkerBody = std::function<void(bool, wink::WinkConfig, wink::WinkConfigStamp, FrameReceiver, RunFlag)>;

// What a session takes from its caller besides its parameters: the camera facility it
// opens its camera with, the clock it measures time with and what it starts as its
// wink worker. Empty members mean the platform's own facility, the steady clock and
// the wink action's own worker. The facility and the clock must outlive the session;
// the facility is used only from the session's thread.
struct SessionDeps {
  camera::CameraFacility* cameras = nullptr;
  SessionClock* clock = nullptr;
  WinkWorkerBody wink_worker;
};

// The session itself: set-up, frame loop and both exits. Success means a normal stop
// (the status's `running` found false).
std::expected<void, EngineError> run_pipeline(SessionParams params, SessionDeps deps = {});

// The thread entry: runs the session; on an error logs "pipeline error: {}" and stores
// the text in the status with `running` cleared, in one step.
void run_tracking_session(SessionParams params, SessionDeps deps = {});

// The headless front end's tuning; the main window's scales default to 1.0 instead.
inline constexpr float headless_yaw_scale = 2.5f;
inline constexpr float headless_pitch_scale = 2.0f;
inline constexpr float headless_roll_scale = 1.0f;
inline constexpr float headless_dead_zone_degrees = 3.0f;
inline constexpr float headless_smoothing = 0.25f;

// The bodies of the two kinds of tracking thread. The headless one tracks with the
// headless dead zone and smoothing above; the window's one always runs the spike clamp.
void headless_session_thread(SessionParams params);
void headless_session_thread(SessionParams params, SessionDeps deps);
void gui_session_thread(SessionParams params);
void gui_session_thread(SessionParams params, SessionDeps deps);

}  // namespace veltrane::tracking::pipeline
