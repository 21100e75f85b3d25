// The wink action's costs: the crop and both model inputs for a 640 by 480 frame
// (target: below 0.5 ms), and the delay from a frame offered to a running worker to the
// key-down it causes, with the tiny test models standing in for the real ones and the
// stand-in's key recorder in place of the system's input stream.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "inference/onnx_runtime.h"
#include "platform/process_paths.h"
#include "platform/standin/input_testing.h"
#include "support/wink_face.h"
#include "tracking/records/frame_channel.h"
#include "wink/face_crop.h"
#include "wink/key_output.h"
#include "wink/wink_models.h"
#include "wink/wink_worker.h"

namespace {

using namespace veltrane;
using tracking::pipeline::WinkFrame;
using veltrane::testing::WinkFace;

void BM_WinkCropAndInputs(benchmark::State& state) {
  const WinkFrame frame = WinkFace::open().frame();
  std::vector<float> landmark_input(wink::landmark_input_floats);
  std::vector<float> landmarks(wink::landmark_output_min_floats, 128.0f);
  std::vector<float> blendshape_input(wink::blendshape_input_floats);
  for (auto _ : state) {
    const wink::FaceCrop crop = wink::face_crop(frame.box_min, frame.box_max, frame.width, frame.height);
    wink::sample_landmark_input(frame.rgb, frame.width, frame.height, crop, landmark_input);
    wink::fill_blendshape_input(landmarks, crop, frame.width, frame.height, blendshape_input);
    benchmark::DoNotOptimize(landmark_input.data());
    benchmark::DoNotOptimize(blendshape_input.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WinkCropAndInputs)->Unit(benchmark::kMicrosecond);

// The test models under the wink models' names, in a folder of their own that stands
// in for the executable's folder.
bool prepare_wink_models() {
  static const bool ready = [] {
    if (!inference::init_onnx_runtime()) return false;  // the runtime lies beside the benchmark
    const auto folder = std::filesystem::temp_directory_path() / "veltrane_bench_wink";
    std::filesystem::create_directories(folder);
    const auto script = std::filesystem::path(__FILE__).parent_path().parent_path() / "tools" / "make_test_models.py";
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + folder.string() + "'";
    if (std::system(command.c_str()) != 0) return false;
    const auto options = std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy_file(folder / "test_face_landmarks.onnx", folder / wink::landmark_model_file, options);
    std::filesystem::copy_file(folder / "test_face_blendshapes.onnx", folder / wink::blendshape_model_file, options);
    std::filesystem::remove(folder / "wink.json");
    platform::override_executable_folder_for_testing(folder);
    return true;
  }();
  return ready;
}

// Waits until the recorder holds an event of the kind, while offering `refill` (when
// given) whenever the slot is free; gives when it saw it, or nothing after ten seconds.
std::optional<std::chrono::steady_clock::time_point> wait_for_key(bool key_up, tracking::pipeline::FrameSender& sender,
                                                                  const WinkFrame* refill) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < limit) {
    for (const auto& event : platform::standin::recorded_keyboard_events()) {
      if (((event.flags & wink::keyeventf_keyup) != 0) == key_up) return std::chrono::steady_clock::now();
    }
    if (refill != nullptr && sender.ready()) sender.offer(WinkFrame(*refill));
    std::this_thread::yield();
  }
  return std::nullopt;
}

// A worker on its own thread, as a session starts it; each iteration offers a winking
// face and times it until Left Shift goes down, then offers open eyes until it is up.
void BM_WinkOfferToKeyDown(benchmark::State& state) {
  if (!prepare_wink_models()) {
    state.SkipWithError("the test models or the runtime are not available");
    return;
  }
  wink::WinkConfig config;
  config.require_ads = false;
  config.require_focus = false;
  auto [sender, receiver] = tracking::pipeline::make_frame_channel();
  const auto run = tracking::pipeline::RunFlag::create();
  std::thread worker([config, receiver = std::move(receiver), run]() mutable {
    wink::wink_thread(true, std::move(config), wink::wink_config_stamp(), std::move(receiver), run);
  });

  const WinkFrame winking = WinkFace::winking().frame();
  const WinkFrame open = WinkFace::open().frame();
  std::vector<double> delays;
  bool failed = false;
  for (auto _ : state) {
    platform::standin::clear_recorded_keyboard_events();
    // The worker takes the frame left in the slot at once.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!sender.ready() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    const auto offered = std::chrono::steady_clock::now();
    sender.offer(WinkFrame(winking));
    const auto pressed = wait_for_key(false, sender, nullptr);
    platform::standin::clear_recorded_keyboard_events();
    if (!pressed || !wait_for_key(true, sender, &open)) {
      failed = true;
      break;
    }
    delays.push_back(std::chrono::duration<double, std::milli>(*pressed - offered).count());
    state.SetIterationTime(std::chrono::duration<double>(*pressed - offered).count());
  }
  run.clear();
  { [[maybe_unused]] auto closed = std::move(sender); }
  worker.join();

  if (failed || delays.empty()) {
    state.SkipWithError("the worker sent no key within ten seconds");
    return;
  }
  std::sort(delays.begin(), delays.end());
  const auto at = [&](double q) { return delays[std::min(delays.size() - 1, static_cast<std::size_t>(q * delays.size()))]; };
  state.counters["median_ms"] = benchmark::Counter(at(0.5));
  state.counters["p99_ms"] = benchmark::Counter(at(0.99));
}
BENCHMARK(BM_WinkOfferToKeyDown)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
