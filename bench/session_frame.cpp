// The tracking session's cost per frame: whole sessions on a camera that hands out one
// 640 by 480 MJPEG frame with a face again and again, the tiny test models standing in
// for the real ones. The detector runs on every third frame, as while a face is held.
// Target: at most 2.0 ms per frame on one core and no heap allocation of the system's
// own per frame once warm. Every `operator new` in the process is counted, the
// runtime's own included; BM_ModelRuns gives the runtime's share to subtract.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "camera/decode_frame.h"
#include "camera/scripted_camera.h"
#include "inference/onnx_runtime.h"
#include "platform/process_paths.h"
#include "tracking/pipeline/chw_tensor.h"
#include "tracking/pipeline/face_detection.h"
#include "tracking/pipeline/head_pose.h"
#include "tracking/pipeline/session.h"

namespace {

std::atomic<long long> allocations{0};

}  // namespace

// The replacements pair malloc with free, which the compiler cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete[](p); }

namespace {

using namespace veltrane;
using namespace veltrane::tracking::pipeline;

constexpr std::uint32_t width = 640;
constexpr std::uint32_t height = 480;
constexpr int warm_frames = 30;
constexpr int measured_frames = 300;

std::vector<std::uint8_t> face_picture() {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3, 40);
  for (std::uint32_t y = 140; y < 340; ++y) {
    for (std::uint32_t x = 240; x < 400; ++x) {
      auto* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      p[0] = 220;
      p[1] = 180;
      p[2] = 150;
    }
  }
  return rgb;
}

// The models of the tests, made by the project's script into a folder of their own,
// which stands in for the executable's folder.
bool prepare_models() {
  static const bool ready = [] {
    // The runtime library lies beside the benchmark, before the folder is overridden.
    if (!inference::init_onnx_runtime()) return false;
    const auto folder = std::filesystem::temp_directory_path() / "veltrane_bench_session";
    std::filesystem::create_directories(folder);
    const auto script = std::filesystem::path(__FILE__).parent_path().parent_path() / "tools" / "make_test_models.py";
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + folder.string() + "'";
    if (std::system(command.c_str()) != 0) return false;
    std::filesystem::copy_file(folder / "test_face_detector.onnx", folder / face_model_file,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(folder / "test_head_pose.onnx", folder / pose_model_file,
                               std::filesystem::copy_options::overwrite_existing);
    platform::override_executable_folder_for_testing(folder);
    return true;
  }();
  return ready;
}

// What the session's loop costs between two of its camera reads: a camera that owns
// one frame and notes the time and the allocation count at the reads that open and
// close the measured stretch, then asks the session to stop.
struct Stretch {
  std::chrono::steady_clock::time_point start, end;
  long long allocations_start = 0, allocations_end = 0;
};

class LoopCamera final : public camera::Camera {
 public:
  LoopCamera(std::vector<std::uint8_t> jpeg, TrackerStatus& status, Stretch& stretch)
      : jpeg_(std::move(jpeg)), status_(&status), stretch_(&stretch) {}
  camera::CameraFormat format() const override { return {width, height, camera::FrameFormat::Mjpeg, 30.0}; }
  std::expected<void, camera::CameraError> start_capture() override { return {}; }
  std::expected<camera::CapturedFrame, camera::CameraError> next_frame() override {
    ++reads_;
    if (reads_ == warm_frames) {
      stretch_->allocations_start = allocations.load();
      stretch_->start = std::chrono::steady_clock::now();
    } else if (reads_ == warm_frames + measured_frames) {
      stretch_->end = std::chrono::steady_clock::now();
      stretch_->allocations_end = allocations.load();
      status_->set_running(false);
    }
    return camera::CapturedFrame{width, height, camera::FrameFormat::Mjpeg, jpeg_};
  }
  void release_frame() override {}
  std::expected<void, camera::CameraError> stop_capture() override { return {}; }

 private:
  std::vector<std::uint8_t> jpeg_;
  TrackerStatus* status_;
  Stretch* stretch_;
  int reads_ = 0;
};

class LoopCameras final : public camera::CameraFacility {
 public:
  LoopCameras(TrackerStatus& status, Stretch& stretch) : status_(&status), stretch_(&stretch) {}
  std::expected<std::vector<camera::CameraInfo>, camera::CameraError> list_cameras() override {
    return std::vector<camera::CameraInfo>{{0, "Loop camera"}};
  }
  std::expected<std::unique_ptr<camera::Camera>, camera::CameraError> open_camera(
      std::uint64_t, const camera::FormatRequest&, std::span<const camera::FrameFormat>) override {
    const auto rgb = face_picture();
    return std::make_unique<LoopCamera>(camera::encode_jpeg(width, height, rgb, 90), *status_, *stretch_);
  }

 private:
  TrackerStatus* status_;
  Stretch* stretch_;
};

void BM_SessionFrame(benchmark::State& state) {
  if (!prepare_models()) {
    state.SkipWithError("the test models or the runtime are not available");
    return;
  }
  double seconds = 0;
  long long allocated = 0;
  for (auto _ : state) {
    auto status = make_tracker_status();
    status->set_running(true);
    Stretch stretch;
    LoopCameras cameras(*status, stretch);
    SessionParams params;
    params.status = status;
    params.output = std::make_shared<output::FreeTrackOutput>(std::nullopt, platform::MappedView{});
    params.cpu_only = true;
    params.yaw_scale = params.pitch_scale = params.roll_scale = 1.0f;
    params.dead_zone = 3.0f;
    params.smoothing = 0.25f;
    params.wink.enabled = false;
    params.spike_clamp = true;
    auto result = run_pipeline(std::move(params), SessionDeps{&cameras, nullptr});
    if (!result) {
      state.SkipWithError(result.error().text().c_str());
      return;
    }
    const double stretch_seconds = std::chrono::duration<double>(stretch.end - stretch.start).count();
    state.SetIterationTime(stretch_seconds / measured_frames);
    seconds += stretch_seconds;
    allocated += stretch.allocations_end - stretch.allocations_start;
  }
  const double frames = static_cast<double>(state.iterations()) * measured_frames;
  state.counters["ms_per_frame"] = benchmark::Counter(seconds * 1000.0 / frames);
  state.counters["allocations_per_frame"] = benchmark::Counter(static_cast<double>(allocated) / frames);
}
BENCHMARK(BM_SessionFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The stages of a frame one by one, to see where the time goes.
camera::RgbFrame decoded_face() {
  camera::RgbFrame frame{width, height, face_picture()};
  return frame;
}

void BM_DecodeMjpeg(benchmark::State& state) {
  const auto jpeg = camera::encode_jpeg(width, height, face_picture(), 90);
  const camera::CapturedFrame captured{width, height, camera::FrameFormat::Mjpeg, jpeg};
  camera::RgbFrame out;
  for (auto _ : state) benchmark::DoNotOptimize(camera::decode_frame(captured, out));
}
BENCHMARK(BM_DecodeMjpeg)->Unit(benchmark::kMicrosecond);

void BM_DetectorInput(benchmark::State& state) {
  const camera::RgbFrame frame = decoded_face();
  std::vector<float> tensor;
  for (auto _ : state) {
    to_chw_tensor(frame.pixels, width, height, detector_input_side, detector_input_side, false, tensor);
    benchmark::DoNotOptimize(tensor.data());
  }
}
BENCHMARK(BM_DetectorInput)->Unit(benchmark::kMicrosecond);

void BM_FaceDetection(benchmark::State& state) {
  if (!prepare_models()) return state.SkipWithError("no models");
  auto session = inference::build_onnx_session(
      std::filesystem::temp_directory_path() / "veltrane_bench_session" / face_model_file, true);
  if (!session) return state.SkipWithError(session.error().text().c_str());
  FaceDetector detector(std::move(*session));
  const camera::RgbFrame frame = decoded_face();
  for (auto _ : state) benchmark::DoNotOptimize(detect_face(detector, frame));
}
BENCHMARK(BM_FaceDetection)->Unit(benchmark::kMicrosecond);

void BM_CropAndHeadPose(benchmark::State& state) {
  if (!prepare_models()) return state.SkipWithError("no models");
  auto session = inference::build_onnx_session(
      std::filesystem::temp_directory_path() / "veltrane_bench_session" / pose_model_file, true);
  if (!session) return state.SkipWithError(session.error().text().c_str());
  HeadPoseModel model(std::move(*session));
  const camera::RgbFrame frame = decoded_face();
  camera::RgbFrame crop;
  const FaceBox box{0.375f, 0.2917f, 0.625f, 0.7083f};
  for (auto _ : state) {
    crop_face(frame, box, crop);
    benchmark::DoNotOptimize(estimate_head_pose(model, crop));
  }
}
BENCHMARK(BM_CropAndHeadPose)->Unit(benchmark::kMicrosecond);

// The runtime's share: the two test models run on tensors built once, with the
// allocations the runtime makes inside itself per run.
void run_model(benchmark::State& state, const char* file, std::uint32_t side) {
  if (!prepare_models()) return state.SkipWithError("no models");
  auto session =
      inference::build_onnx_session(std::filesystem::temp_directory_path() / "veltrane_bench_session" / file, true);
  if (!session) return state.SkipWithError(session.error().text().c_str());
  std::vector<float> data(3u * side * side, 0.5f);
  const std::int64_t shape[] = {1, 3, side, side};
  auto input = inference::make_input_tensor(data, shape);
  if (!input) return state.SkipWithError(input.error().c_str());
  (void)session->run(*input);
  const long long before = allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(session->run(*input));
    benchmark::DoNotOptimize(session->read_output());
  }
  state.counters["allocations_per_run"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}
void BM_ModelRun_Detector(benchmark::State& state) { run_model(state, face_model_file, detector_input_side); }
void BM_ModelRun_HeadPose(benchmark::State& state) { run_model(state, pose_model_file, pose_input_side); }
BENCHMARK(BM_ModelRun_Detector)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModelRun_HeadPose)->Unit(benchmark::kMicrosecond);

}  // namespace
