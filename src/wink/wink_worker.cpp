/*
 * Sets up and runs the wink worker. run_wink_worker checks that both model files are beside the
 * executable, builds a session for each and hands them to a WinkWorker. The worker's loop takes
 * frames until the channel closes or the run flag is found cleared. For each frame it first looks
 * for a new settings stamp, at most once per reload_check_interval, and reloads the settings on a
 * change; then, when enabled, it turns the blink difference, the aim and focus gate and the
 * detector into key presses through SystemKeys. keys_ and keys_in_use_ let every release use the
 * key list the keys were pressed with.
 */
#include "wink/wink_worker.h"

#include <filesystem>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "inference/onnx_runtime.h"
#include "log/log.h"
#include "platform/file_stamp.h"
#include "platform/path_text.h"
#include "platform/process_paths.h"
#include "wink/key_output.h"
#include "wink/wink_detection.h"
#include "wink/wink_models.h"

namespace veltrane::wink {
namespace {

constexpr const char* log_target = "veltrane::wink";

class SteadyWinkClock final : public WinkClock {
 public:
  Instant now() override { return std::chrono::steady_clock::now(); }
  void sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

// The keys of the key modes go to the system through the held-keys record; a Tap
// pauses on the worker's clock.
class SystemKeys final : public KeySink {
 public:
  // The clock is held by reference and must outlive this sink.
  explicit SystemKeys(WinkClock& clock) : clock_(clock) {}
  void press(std::span<const std::uint16_t> keys) override { press_keys(keys); }
  void release(std::span<const std::uint16_t> keys) override { release_keys(keys); }
  void pause(std::chrono::milliseconds duration) override { clock_.sleep(duration); }

 private:
  WinkClock& clock_;
};

// Everything the worker owns once its set-up has succeeded.
class WinkWorker {
 public:
  // Members are initialised in declaration order, so keys_in_use_ copies config_.keys after
  // config_ has taken the moved settings, and sink_ gets the clock after clock_. Starting
  // last_reload_check_ at construction puts the first settings check one interval later.
  WinkWorker(WinkConfig config, WinkConfigStamp config_stamp, WinkModel landmarks, WinkModel blendshapes,
             WinkClock& clock)
      : config_(std::move(config)),
        landmarks_(std::move(landmarks)),
        blendshapes_(std::move(blendshapes)),
        clock_(clock),
        sink_(clock),
        keys_in_use_(config_.keys),
        config_stamp_(config_stamp),
        last_reload_check_(clock.now()) {}

  void run(FrameReceiver& frames, const RunFlag& run) {
    for (;;) {
      std::optional<WinkFrame> frame = frames.receive();
      if (!frame) break;
      // A frame still waiting when the session ended is dropped unprocessed.
      if (!run.is_set()) break;
      // Runs before the enabled test, so an edit that switches the action back on is still seen
      // while it is off.
      reload_when_due();
      if (!config_.enabled) {
        // Runs on every frame while disabled; it does nothing more when no key is down.
        let_go_of_keys();
        continue;
      }
      process(*frame);
    }
    let_go_of_keys();
  }

 private:
  // Releases the keys if they are down and forgets the Toggle state.
  void let_go_of_keys() {
    // Uses keys_in_use_ rather than config_.keys, because a reload may already have replaced the
    // settings.
    if (keys_.down) release_keys(keys_in_use_);
    keys_ = KeyState{};
  }

  void reload_when_due() {
    const WinkClock::Instant now = clock_.now();
    // With the 700 ms interval and a frame every 33 ms, the stamp is read about once every 21
    // frames.
    if (now - last_reload_check_ < reload_check_interval) return;
    last_reload_check_ = now;

    const WinkConfigStamp stamp = wink_config_stamp();
    // Appeared, vanished (or became unreadable), or rewritten; equal stamps are no change.
    const bool changed = stamp.has_value() != config_stamp_.has_value() || (stamp && *stamp != *config_stamp_);
    config_stamp_ = stamp;
    if (!changed) return;

    // With the keys that were pressed, before the new settings replace them.
    let_go_of_keys();
    config_ = load_wink_config();
    keys_in_use_ = config_.keys;
    // A wink in progress under the old thresholds is not carried into the new settings.
    detector_.reset();
  }

  void process(const WinkFrame& frame) {
    // A frame the models cannot read changes nothing; the next one is taken.
    const auto difference = blink_difference(frame, landmarks_, blendshapes_);
    // Returning here also leaves prev_right_button_ as it was, so the next readable frame compares
    // against the last readable one.
    if (!difference) return;

    const bool right_button = read_aim(aim_, prev_right_button_, config_.ads_toggle);
    // Without require_focus the focus query is never made.
    const bool focused = config_.require_focus ? game_has_focus() : true;
    const bool gate = wink_gate(config_.require_ads, aim_, focused);
    // The detector is updated even while the gate is closed, so its state follows the eyes
    // continuously.
    const bool started = detector_.update(*difference, config_.trigger, config_.release, config_.debounce);
    apply_wink_mode(config_.mode, gate, detector_.winking(), started, keys_in_use_, keys_, sink_);
    prev_right_button_ = right_button;
  }

  WinkConfig config_;
  WinkModel landmarks_;
  WinkModel blendshapes_;
  WinkClock& clock_;
  SystemKeys sink_;
  std::vector<std::uint16_t> keys_in_use_;
  WinkDetector detector_;
  KeyState keys_;
  bool aim_ = false;
  bool prev_right_button_ = false;
  WinkConfigStamp config_stamp_;
  WinkClock::Instant last_reload_check_;
};

}  // namespace

WinkClock& steady_wink_clock() {
  // Function-local static initialisation is thread-safe, so workers that start together still
  // share one clock.
  static auto* clock = new SteadyWinkClock();  // never destroyed: workers outlive main
  return *clock;
}

std::expected<void, EngineError> run_wink_worker(bool cpu_only, WinkConfig config, WinkConfigStamp config_stamp,
                                                 FrameReceiver frames, RunFlag run, WinkWorkerDeps deps) {
  WinkClock& clock = deps.clock ? *deps.clock : steady_wink_clock();
  const WinkSessionBuilder build = deps.build_session ? std::move(deps.build_session)
                                                      : WinkSessionBuilder(inference::build_onnx_session);

  const std::filesystem::path folder = platform::executable_folder_or_working_directory();
  const std::filesystem::path landmark_path = folder / landmark_model_file;
  const std::filesystem::path blendshape_path = folder / blendshape_model_file;
  // Existence is judged by whether a write stamp can be read; both paths appear in the one error,
  // whichever is missing.
  const bool landmark_found = platform::last_write_stamp(landmark_path).has_value();
  const bool blendshape_found = platform::last_write_stamp(blendshape_path).has_value();
  if (!landmark_found || !blendshape_found) {
    return std::unexpected(EngineError::make("wink models not found next to exe ({} / {})",
                                             platform::path_text(landmark_path), platform::path_text(blendshape_path)));
  }

  // The landmark session is built first; if it fails, the blend-shape session is never built.
  auto landmarks = build(landmark_path, cpu_only);
  if (!landmarks) return std::unexpected(EngineError::make("load landmark model: {}", landmarks.error()));
  auto blendshapes = build(blendshape_path, cpu_only);
  if (!blendshapes) return std::unexpected(EngineError::make("load blendshape model: {}", blendshapes.error()));

  WinkWorker worker(std::move(config), config_stamp, landmark_model(std::move(*landmarks)),
                    blendshape_model(std::move(*blendshapes)), clock);
  // Once set-up has succeeded the worker always reports success, however its loop ends.
  worker.run(frames, run);
  return {};
}

void wink_thread(bool cpu_only, WinkConfig config, WinkConfigStamp config_stamp, FrameReceiver frames, RunFlag run,
                 WinkWorkerDeps deps) {
  auto result =
      run_wink_worker(cpu_only, std::move(config), config_stamp, std::move(frames), std::move(run), std::move(deps));
  if (result) return;
  log::warn(log_target, "wink disabled: {}", result.error().text());
}

}  // namespace veltrane::wink
