#pragma once
// The wink worker: the thread of one tracking session that takes the session's frames,
// runs the two wink models on each and sends the configured keys when the user winks,
// following edits of "wink.json" while it runs.
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>

#include "inference/onnx_runtime.h"
#include "tracking/records/engine_error.h"
#include "tracking/records/frame_channel.h"
#include "tracking/records/session_records.h"
#include "wink/wink_config.h"

namespace veltrane::wink {

using tracking::pipeline::EngineError;
using tracking::pipeline::FrameReceiver;
using tracking::pipeline::RunFlag;

// Where the worker reads the time (how long since it last looked at its settings file)
// and takes the pause of a Tap. The product's is the steady clock; a test drives its own.
class WinkClock {
 public:
  using Instant = std::chrono::steady_clock::time_point;
  virtual ~WinkClock() = default;
  virtual Instant now() = 0;
  virtual void sleep(std::chrono::milliseconds duration) = 0;
};

// The steady clock and the thread's own sleep. Shared by every worker; holds no state.
WinkClock& steady_wink_clock();

// Builds one model's session from its file and the CPU-only flag.
using WinkSessionBuilder =
    std::function<std::expected<inference::OnnxSession, EngineError>(const std::filesystem::path&, bool)>;

struct WinkWorkerDeps {
  WinkClock* clock = nullptr;  // null: the steady clock. Must outlive the worker.
  WinkSessionBuilder build_session;  // empty: the runtime's own builder
};

// The settings file is looked at no more often than this.
inline constexpr std::chrono::nanoseconds reload_check_interval{700'000'000};

// Set-up, then one pass per received frame until the channel closes or `run` is found
// cleared. `config_stamp` is the stamp of "wink.json" taken with the session's copy of
// the settings: a save of the file after it, while the models load included, is read
// at the first check. Errors come only from the set-up (the model files and
// sessions); every way out of the loop first lets go of the keys the worker holds.
std::expected<void, EngineError> run_wink_worker(bool cpu_only, WinkConfig config, WinkConfigStamp config_stamp,
                                                 FrameReceiver frames, RunFlag run, WinkWorkerDeps deps = {});

// The thread's body: runs the worker and, when it cannot start, logs "wink disabled: "
// with the reason; tracking goes on without the wink action.
void wink_thread(bool cpu_only, WinkConfig config, WinkConfigStamp config_stamp, FrameReceiver frames, RunFlag run,
                 WinkWorkerDeps deps = {});

}  // namespace veltrane::wink
