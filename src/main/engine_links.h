#pragma once
// The tracking engine as the shell calls it: the wink settings, the runtime set-up,
// the FreeTrack output, and the tracking session's record and thread body.
//
// ---------------------------------------------------------------------------------
// PLACEHOLDERS until the engine's modules are in the tree. Each declaration here
// stands in for the module's own under the same name and is replaced by it (an
// include and a using-declaration); the rest of the shell is written against these
// names and stays as it is.
// ---------------------------------------------------------------------------------
#include <cstdint>
#include <expected>
#include <memory>

#include "tracking/pipeline/engine_error.h"
#include "tracking/pipeline/session_records.h"

namespace veltrane::main {

using tracking::pipeline::EngineError;
using tracking::pipeline::TrackerStatusHandle;

// Becomes wink::WinkConfig and wink::load_wink_config.
struct WinkConfig {};
inline WinkConfig load_wink_config() { return {}; }

// Becomes inference::init_onnx_runtime.
inline std::expected<void, EngineError> init_onnx_runtime() { return {}; }

// Become output::FreeTrackOutput, its shared handle and output::open_freetrack_output.
struct FreeTrackOutput {};
using FreeTrackOutputHandle = std::shared_ptr<FreeTrackOutput>;
inline FreeTrackOutputHandle open_freetrack_output() { return std::make_shared<FreeTrackOutput>(); }

// Becomes the pose processing's ChannelShaping, whose defaults are the headless values.
struct ChannelShaping {};

// Becomes tracking::pipeline::SessionParams: the same fields in the same order.
struct SessionParams {
  TrackerStatusHandle status;
  FreeTrackOutputHandle output;
  std::uint64_t camera_index = 0;
  bool cpu_only = false;
  float yaw_scale = 0.0f;
  float pitch_scale = 0.0f;
  float roll_scale = 0.0f;
  float dead_zone = 0.0f;
  float smoothing = 0.0f;
  WinkConfig wink;
  bool spike_clamp = false;
  ChannelShaping shaping;
};

// Becomes tracking::pipeline::headless_session_thread. Until then the thread cannot
// track and ends as a failed session does, with its error in the status.
void headless_session_thread(SessionParams params);

}  // namespace veltrane::main
