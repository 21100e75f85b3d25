// The tracker at the camera's pace on models that cost what the real ones do: the face
// detector in the YOLOv8n layout at 640 and the head-pose model a RepVGG-B1g2 at 224,
// both with random weights, which tools/make_test_models.py --cost-models writes here
// at the start (about 170 MB, in the temporary folder). A camera hands out a 640 by 480
// MJPEG frame every 1/30 s; a reader that falls behind gets the newest frame at once,
// the ones between dropped, as a camera drops them. Each run reports the process's CPU
// time per frame, the frames reached per second and the FreeTrack writer's passes per
// second, after a warm-up, over a stretch of wall time.
//
//   BM_PacedSession        whole sessions, as the tracker runs them;
//   BM_PacedModels_*       the two models alone in the tracker's pattern (the detector
//                          on every third frame, the pose model on every frame), with a
//                          writer beside them, on sessions of five kinds:
//     system               the system's own;
//     defaults             built here through the C API with the runtime's defaults,
//                          whose idle pool threads spin;
//     *_all_cores          the same with one pool thread per core, and with the
//                          system's one session entry that stops the spinning.
//
// The runtime chooses its own pool size from the machine: on a desktop one thread per
// physical core, on some virtual machines a single thread, and then nothing spins. The
// all_cores pair shows what spinning costs wherever the benchmark runs. Each runs on
// the idle machine (busy_cores 0) and beside a "game" that keeps all but two cores busy.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "inference/onnx_runtime.h"
#include "inference/runtime.h"
#include "output/freetrack_output.h"
#include "platform/file_mapping.h"
#include "platform/process_paths.h"
#include "session_bench.h"
#include "tracking/pipeline/face_detection.h"
#include "tracking/pipeline/freetrack_writer.h"
#include "tracking/pipeline/head_pose.h"
#include "tracking/pipeline/session.h"

namespace {

using namespace veltrane;
using namespace veltrane::tracking::pipeline;
using Clock = std::chrono::steady_clock;

constexpr auto frame_period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 30.0));
constexpr auto warm_time = std::chrono::seconds(3);
constexpr auto measured_time = std::chrono::seconds(10);
constexpr int detector_every = 3;  // frames per detection while a face is held
constexpr int free_cores_beside_game = 2;

constexpr const char* cost_detector_file = "cost_face_detector.onnx";
constexpr const char* cost_pose_file = "cost_head_pose.onnx";

const std::filesystem::path& bench_folder() {
  static const std::filesystem::path folder = std::filesystem::temp_directory_path() / "veltrane_bench_paced";
  return folder;
}

// The two cost models, renamed to the files the session loads, in a folder that stands
// in for the executable's folder.
bool prepare_models() {
  static const bool ready = [] {
    if (!inference::init_onnx_runtime()) return false;  // its library lies beside the benchmark
    const auto& folder = bench_folder();
    if (!bench::make_models(folder, {"--cost-models"})) return false;
    std::error_code failed;
    for (const auto& [made, loaded] : {std::pair{cost_detector_file, face_model_file},
                                       std::pair{cost_pose_file, pose_model_file}}) {
      std::filesystem::rename(folder / made, folder / loaded, failed);
      if (failed) return false;
    }
    platform::override_executable_folder_for_testing(folder);
    return true;
  }();
  return ready;
}

// The "game": processes that spin until they are killed, one per core it takes.
class BusyProcesses {
 public:
  explicit BusyProcesses(long count) {
    for (long i = 0; i < count; ++i) {
      const pid_t child = fork();
      if (child == 0) {
        for (;;) asm volatile("");
      }
      if (child > 0) children_.push_back(child);
    }
  }
  ~BusyProcesses() {
    for (const pid_t child : children_) kill(child, SIGKILL);
    for (const pid_t child : children_) waitpid(child, nullptr, 0);
  }
  BusyProcesses(const BusyProcesses&) = delete;
  BusyProcesses& operator=(const BusyProcesses&) = delete;

 private:
  std::vector<pid_t> children_;
};

long busy_cores_beside_game() {
  const long cores = static_cast<long>(std::thread::hardware_concurrency());
  return std::max(0L, cores - free_cores_beside_game);
}

// When the camera's frames come: every frame_period, the first at the first read.
class FramePace {
 public:
  void wait_for_frame() {
    const auto now = Clock::now();
    if (!origin_) {
      origin_ = now;
      next_ = now + frame_period;
    } else if (now < next_) {
      std::this_thread::sleep_until(next_);
      next_ += frame_period;
    } else {
      // Behind: the newest frame was captured at or before now; the next comes after it.
      next_ = *origin_ + ((now - *origin_) / frame_period + 1) * frame_period;
    }
  }

 private:
  std::optional<Clock::time_point> origin_;
  Clock::time_point next_;
};

output::FreeTrackOutputHandle bench_output() {
  auto mapping = platform::FileMapping::create("Veltrane_Bench_Paced", output::freetrack_mapping_size,
                                               platform::NameApi::Wide);
  if (!mapping) return nullptr;
  auto view = mapping->map(platform::FileMapping::Access::Write, output::freetrack_mapping_size);
  if (!view) return nullptr;
  return std::make_shared<output::FreeTrackOutput>(std::move(*mapping), std::move(*view));
}

// The measured stretch: the frames after warm_time, for measured_time of wall time,
// with the process's CPU time and the writer's count of writes at both ends.
class Stretch {
 public:
  explicit Stretch(output::FreeTrackOutputHandle output) : output_(std::move(output)) {}

  // Called once per frame; false once the stretch is over.
  bool frame() {
    const auto now = Clock::now();
    if (frames_++ == 0) first_ = now;
    if (!start_ && now - first_ >= warm_time) {
      start_ = sample(now);
    } else if (start_ && now - start_->wall >= measured_time) {
      end_ = sample(now);
      return false;
    }
    return true;
  }

  bool complete() const { return start_ && end_; }

  // Sets the iteration's time to the wall time per frame reached and adds the figures.
  void report(benchmark::State& state) const {
    const double wall = std::chrono::duration<double>(end_->wall - start_->wall).count();
    const double frames = static_cast<double>(end_->frames - start_->frames);
    state.SetIterationTime(wall / frames);
    state.counters["cpu_ms_per_frame"] = (end_->cpu - start_->cpu) * 1000.0 / frames;
    state.counters["frames_per_second"] = frames / wall;
    state.counters["writer_passes_per_second"] = static_cast<double>(end_->writes - start_->writes) / wall;
  }

 private:
  struct Sample {
    Clock::time_point wall;
    double cpu = 0;
    long long frames = 0;
    std::uint32_t writes = 0;
  };
  Sample sample(Clock::time_point now) const {
    const auto block = output_->read();
    return {now, bench::cpu_seconds(CLOCK_PROCESS_CPUTIME_ID), frames_, block ? block->data_id : 0};
  }

  output::FreeTrackOutputHandle output_;
  long long frames_ = 0;
  Clock::time_point first_;
  std::optional<Sample> start_, end_;
};

void BM_PacedSession(benchmark::State& state) {
  if (!prepare_models()) return state.SkipWithError("the cost models or the runtime are not available");
  const auto jpeg = bench::face_frame_jpeg();
  BusyProcesses game(state.range(0));
  for (auto _ : state) {
    auto output = bench_output();
    if (!output) return state.SkipWithError("no FreeTrack mapping");
    auto status = make_tracker_status();
    status->set_running(true);
    Stretch stretch(output);
    FramePace pace;
    bench::OneFrameCameras cameras(bench::frame_width, bench::frame_height, jpeg, [&] {
      pace.wait_for_frame();
      if (!stretch.frame()) status->set_running(false);
    });
    if (auto result = run_pipeline(bench::session_params(status, output), SessionDeps{&cameras, nullptr, {}});
        !result) {
      return state.SkipWithError(result.error().text().c_str());
    }
    if (!stretch.complete()) return state.SkipWithError("the session ended before the stretch did");
    // A frame without a face would skip the pose model and flatter the figures.
    if (!status->pose()) return state.SkipWithError("the session published no pose: the detector found no face");
    stretch.report(state);
  }
}

// One model with an input tensor of constant values, run as the tracker runs it.
class ModelRun {
 public:
  virtual ~ModelRun() = default;
  // The runtime's text when the run fails.
  virtual std::optional<std::string> run() = 0;
};

// On a session the system builds, with its options.
class SystemModelRun final : public ModelRun {
 public:
  static std::expected<std::unique_ptr<ModelRun>, std::string> open(const std::filesystem::path& model,
                                                                    std::uint32_t side) {
    auto session = inference::build_onnx_session(model, true);
    if (!session) return std::unexpected(session.error().text());
    auto run = std::unique_ptr<SystemModelRun>(new SystemModelRun(std::move(*session), side));
    auto input = inference::make_input_tensor(run->data_, run->shape_);
    if (!input) return std::unexpected(input.error());
    run->input_.emplace(std::move(*input));
    return run;
  }
  std::optional<std::string> run() override {
    if (auto ran = session_.run(*input_); !ran) return ran.error();
    if (auto output = session_.read_output(); !output) return output.error();
    return std::nullopt;
  }

 private:
  SystemModelRun(inference::OnnxSession session, std::uint32_t side)
      : session_(std::move(session)), data_(std::size_t{3} * side * side, 0.5f), shape_{1, 3, side, side} {}
  inference::OnnxSession session_;
  std::vector<float> data_;
  std::vector<std::int64_t> shape_;
  std::optional<inference::InputTensor> input_;
};

// What a session built here through the C API sets beyond the runtime's defaults.
struct Tuning {
  int threads = 0;          // intra-op threads; 0 leaves the runtime's own count
  bool spinning_off = false;  // the one entry the system's sessions add
};

// On a session built here through the C API, in the environment the system made.
class TunedModelRun final : public ModelRun {
 public:
  static std::expected<std::unique_ptr<ModelRun>, std::string> open(const std::filesystem::path& model,
                                                                    std::uint32_t side, Tuning tuning) {
    const auto loaded = inference::detail::loaded_runtime();
    if (loaded.runtime == nullptr) return std::unexpected(loaded.reason);
    auto run = std::unique_ptr<TunedModelRun>(new TunedModelRun(*loaded.runtime, side));
    if (auto failure = run->build(model, tuning)) return std::unexpected(*failure);
    return run;
  }
  ~TunedModelRun() override {
    if (input_ != nullptr) api_.ReleaseValue(input_);
    if (session_ != nullptr) api_.ReleaseSession(session_);
  }
  std::optional<std::string> run() override {
    const char* input_names[] = {input_name_.c_str()};
    const char* output_names[] = {output_name_.c_str()};
    const OrtValue* inputs[] = {input_};
    OrtValue* outputs[] = {nullptr};
    auto failure = check(api_.Run(session_, nullptr, input_names, inputs, 1, output_names, 1, outputs));
    if (outputs[0] != nullptr) api_.ReleaseValue(outputs[0]);
    return failure;
  }

 private:
  TunedModelRun(const inference::detail::Runtime& runtime, std::uint32_t side)
      : api_(*runtime.api), runtime_(runtime), data_(std::size_t{3} * side * side, 0.5f), shape_{1, 3, side, side} {}

  std::optional<std::string> check(OrtStatus* status) const { return inference::detail::failure_text(api_, status); }

  std::optional<std::string> build(const std::filesystem::path& model, Tuning tuning) {
    OrtSessionOptions* options = nullptr;
    if (auto failure = check(api_.CreateSessionOptions(&options))) return failure;
    std::optional<std::string> failure;
    if (tuning.threads > 0) failure = check(api_.SetIntraOpNumThreads(options, tuning.threads));
    if (!failure && tuning.spinning_off) {
      failure = check(api_.AddSessionConfigEntry(options, inference::detail::intra_op_spinning_key, "0"));
    }
    if (!failure) failure = check(api_.CreateSession(runtime_.env, model.c_str(), options, &session_));
    api_.ReleaseSessionOptions(options);
    if (failure) return failure;
    for (const bool input : {true, false}) {
      auto name = inference::detail::first_name(api_, session_, input);
      if (!name) return name.error();
      (input ? input_name_ : output_name_) = std::move(*name);
    }
    return check(api_.CreateTensorWithDataAsOrtValue(runtime_.cpu_memory, data_.data(), data_.size() * sizeof(float),
                                                     shape_.data(), shape_.size(),
                                                     ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &input_));
  }

  const OrtApi& api_;
  const inference::detail::Runtime& runtime_;
  std::vector<float> data_;
  std::vector<std::int64_t> shape_;
  OrtSession* session_ = nullptr;
  OrtValue* input_ = nullptr;
  std::string input_name_, output_name_;
};

using OpenModel =
    std::function<std::expected<std::unique_ptr<ModelRun>, std::string>(const std::filesystem::path&, std::uint32_t)>;

void paced_models(benchmark::State& state, const OpenModel& open) {
  if (!prepare_models()) return state.SkipWithError("the cost models or the runtime are not available");
  auto detector = open(bench_folder() / face_model_file, detector_input_side);
  if (!detector) return state.SkipWithError(detector.error().c_str());
  auto pose = open(bench_folder() / pose_model_file, pose_input_side);
  if (!pose) return state.SkipWithError(pose.error().c_str());
  BusyProcesses game(state.range(0));
  for (auto _ : state) {
    auto output = bench_output();
    if (!output) return state.SkipWithError("no FreeTrack mapping");
    const auto run = RunFlag::create();
    std::thread(run_freetrack_writer, run, make_target_pose(), output, smooth_time_from_smoothing(0.25f)).detach();
    FramePace pace;
    Stretch stretch(output);
    std::optional<std::string> failure;
    for (long long frame = 0; !failure; ++frame) {
      pace.wait_for_frame();
      if (!stretch.frame()) break;
      if (frame % detector_every == 0) failure = (*detector)->run();
      if (!failure) failure = (*pose)->run();
    }
    run.clear();
    if (failure) return state.SkipWithError(failure->c_str());
    stretch.report(state);
  }
}

OpenModel tuned(Tuning tuning) {
  return [tuning](const std::filesystem::path& model, std::uint32_t side) {
    return TunedModelRun::open(model, side, tuning);
  };
}
int all_cores() { return static_cast<int>(std::thread::hardware_concurrency()); }

void BM_PacedModels_system(benchmark::State& state) { paced_models(state, SystemModelRun::open); }
void BM_PacedModels_defaults(benchmark::State& state) { paced_models(state, tuned({})); }
void BM_PacedModels_defaults_all_cores(benchmark::State& state) {
  paced_models(state, tuned({.threads = all_cores()}));
}
void BM_PacedModels_no_spinning_all_cores(benchmark::State& state) {
  paced_models(state, tuned({.threads = all_cores(), .spinning_off = true}));
}

void paced_runs(benchmark::internal::Benchmark* bench) {
  bench->ArgName("busy_cores")
      ->Arg(0)
      ->Arg(busy_cores_beside_game())
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_PacedSession)->Apply(paced_runs);
BENCHMARK(BM_PacedModels_system)->Apply(paced_runs);
BENCHMARK(BM_PacedModels_defaults)->Apply(paced_runs);
BENCHMARK(BM_PacedModels_defaults_all_cores)->Apply(paced_runs);
BENCHMARK(BM_PacedModels_no_spinning_all_cores)->Apply(paced_runs);

}  // namespace
