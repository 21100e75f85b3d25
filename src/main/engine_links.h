#pragma once
// The tracking engine as the shell calls it: the wink settings, the runtime set-up,
// the FreeTrack output, and the tracking session's record and thread body.
#include "inference/onnx_runtime.h"
#include "output/freetrack_output.h"
#include "tracking/pipeline/channel_shaping.h"
#include "tracking/pipeline/session.h"
#include "tracking/records/engine_error.h"
#include "tracking/records/session_records.h"
#include "wink/wink_config.h"

namespace veltrane::main {

using inference::init_onnx_runtime;
using output::FreeTrackOutput;
using output::FreeTrackOutputHandle;
using output::open_freetrack_output;
using tracking::pipeline::ChannelShaping;
using tracking::pipeline::EngineError;
using tracking::pipeline::SessionParams;
using tracking::pipeline::TrackerStatusHandle;
using wink::load_wink_config;
using wink::wink_config_stamp;
using wink::WinkConfig;
using wink::WinkConfigStamp;

// The default body of the headless tracking thread.
inline void headless_session_thread(SessionParams params) {
  tracking::pipeline::headless_session_thread(std::move(params));
}

}  // namespace veltrane::main
