// The tracking session's cost per frame: whole sessions on a camera that hands out one
// 640 by 480 MJPEG frame with a face again and again, the tiny test models standing in
// for the real ones. The detector runs on every third frame, as while a face is held.
// Target: at most 2.0 ms per frame on one core and no heap allocation of the system's
// own per frame once warm. Every `operator new` in the process is counted, the
// runtime's own included: BM_SessionFrame_AllocationSources tells the two apart by the
// call stack, and BM_ModelRun_* give the runtime's share per run. The session thread's
// own CPU time per frame is reported beside the wall time, since the runtime's pool
// threads and the writer thread run beside it.
#include <benchmark/benchmark.h>
#include <execinfo.h>
#include <link.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "camera/decode_frame.h"
#include "inference/onnx_runtime.h"
#include "platform/process_paths.h"
#include "session_bench.h"
#include "tracking/pipeline/chw_tensor.h"
#include "tracking/pipeline/face_detection.h"
#include "tracking/pipeline/head_pose.h"
#include "tracking/pipeline/session.h"
#include "wink/wink_models.h"

namespace {

std::atomic<long long> allocations{0};

// With tracing on, each allocation's call stack is looked at: one made from inside the
// runtime library is the runtime's own, any other is the system's.
std::atomic<bool> tracing{false};
std::atomic<long long> allocations_outside_runtime{0};
std::uintptr_t runtime_text_begin = 0;
std::uintptr_t runtime_text_end = 0;
thread_local bool in_trace = false;

void trace_allocation() {
  if (!tracing.load(std::memory_order_relaxed) || in_trace) return;
  in_trace = true;
  void* frames[24];
  const int depth = backtrace(frames, 24);
  bool from_runtime = false;
  for (int i = 0; i < depth && !from_runtime; ++i) {
    const auto address = reinterpret_cast<std::uintptr_t>(frames[i]);
    from_runtime = address >= runtime_text_begin && address < runtime_text_end;
  }
  if (!from_runtime) allocations_outside_runtime.fetch_add(1, std::memory_order_relaxed);
  in_trace = false;
}

int find_runtime(dl_phdr_info* info, std::size_t, void*) {
  if (!info->dlpi_name || !std::strstr(info->dlpi_name, "libonnxruntime")) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& segment = info->dlpi_phdr[i];
    if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X)) {
      runtime_text_begin = info->dlpi_addr + segment.p_vaddr;
      runtime_text_end = runtime_text_begin + segment.p_memsz;
    }
  }
  return 1;
}

}  // namespace

// The replacements pair malloc with free, which the compiler cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  trace_allocation();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  trace_allocation();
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

constexpr std::uint32_t width = bench::frame_width;
constexpr std::uint32_t height = bench::frame_height;
constexpr int warm_frames = 30;
constexpr int measured_frames = 300;

// A detector of near-zero cost: it reads one value of its input and reports the
// face of the benchmark frame as a fixed box (cx, cy, w, h, score in detector pixels).
constexpr const char* constant_detector_script = R"(
import sys
import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper
anchors = np.array([[320, 320], [320, 320], [64, 160], [64, 267], [0.4, 0.9]], np.float32).reshape(1, 5, 2)
inits = [numpy_helper.from_array(anchors, "anchors"),
         numpy_helper.from_array(np.array([0, 0, 0, 0], np.int64), "starts"),
         numpy_helper.from_array(np.array([1, 1, 1, 1], np.int64), "ends"),
         numpy_helper.from_array(np.array([1, 1, 1], np.int64), "shape"),
         numpy_helper.from_array(np.array(0, np.float32), "zero")]
nodes = [helper.make_node("Slice", ["image", "starts", "ends"], ["corner"]),
         helper.make_node("Mul", ["corner", "zero"], ["nothing"]),
         helper.make_node("Reshape", ["nothing", "shape"], ["flat"]),
         helper.make_node("Add", ["anchors", "flat"], ["detections"])]
graph = helper.make_graph(nodes, "constant_detector",
                          [helper.make_tensor_value_info("image", TensorProto.FLOAT, [1, 3, 640, 640])],
                          [helper.make_tensor_value_info("detections", TensorProto.FLOAT, [1, 5, 2])], inits)
model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 13)])
model.ir_version = 7
onnx.save(model, sys.argv[1])
)";

const std::filesystem::path& bench_folder() {
  static const std::filesystem::path folder = std::filesystem::temp_directory_path() / "veltrane_bench_session";
  return folder;
}

// The test models, made by the project's script, and the constant detector, in a
// folder of their own that stands in for the executable's folder.
bool prepare_models() {
  static const bool ready = [] {
    // The runtime library lies beside the benchmark, before the folder is overridden.
    if (!inference::init_onnx_runtime()) return false;
    const auto& folder = bench_folder();
    if (!bench::make_models(folder)) return false;
    const auto constant_script = folder / "constant_detector.py";
    {
      std::FILE* file = std::fopen(constant_script.string().c_str(), "wb");
      if (!file) return false;
      std::fputs(constant_detector_script, file);
      std::fclose(file);
    }
    if (!bench::run_python(constant_script, {(folder / "constant_face_detector.onnx").string()})) return false;
    std::filesystem::copy_file(folder / "test_head_pose.onnx", folder / pose_model_file,
                               std::filesystem::copy_options::overwrite_existing);
    // The wink worker's models, for the sessions that run with the wink action on.
    std::filesystem::copy_file(folder / "test_face_landmarks.onnx", folder / wink::landmark_model_file,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(folder / "test_face_blendshapes.onnx", folder / wink::blendshape_model_file,
                               std::filesystem::copy_options::overwrite_existing);
    platform::override_executable_folder_for_testing(folder);
    return true;
  }();
  return ready;
}

void use_detector(const char* file) {
  std::filesystem::copy_file(bench_folder() / file, bench_folder() / face_model_file,
                             std::filesystem::copy_options::overwrite_existing);
}

// What the session's loop costs between two of its camera reads: a camera that owns
// one frame and notes the time and the allocation count at the reads that open and
// close the measured stretch, then asks the session to stop.
struct Stretch {
  std::chrono::steady_clock::time_point start, end;
  long long allocations_start = 0, allocations_end = 0;
  long long outside_start = 0, outside_end = 0;
  double thread_cpu_start = 0, thread_cpu_end = 0;  // the session thread's own CPU time, seconds
};

void session_frames(benchmark::State& state, const char* detector, bool trace = false, bool wink = false) {
  if (!prepare_models()) {
    state.SkipWithError("the test models or the runtime are not available");
    return;
  }
  use_detector(detector);
  double seconds = 0;
  long long allocated = 0;
  long long outside = 0;
  double thread_cpu = 0;
  if (trace) {
    dl_iterate_phdr(find_runtime, nullptr);
    void* warm[1];
    backtrace(warm, 1);  // loads the unwinder now, not inside a traced allocation
  }
  const auto jpeg = bench::face_frame_jpeg();
  tracing = trace;
  for (auto _ : state) {
    auto status = make_tracker_status();
    status->set_running(true);
    Stretch stretch;
    int reads = 0;
    bench::OneFrameCameras cameras(width, height, jpeg, [&] {
      if (++reads == warm_frames) {
        stretch.allocations_start = allocations.load();
        stretch.outside_start = allocations_outside_runtime.load();
        stretch.start = std::chrono::steady_clock::now();
        stretch.thread_cpu_start = bench::cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
      } else if (reads == warm_frames + measured_frames) {
        stretch.end = std::chrono::steady_clock::now();
        stretch.thread_cpu_end = bench::cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
        stretch.allocations_end = allocations.load();
        stretch.outside_end = allocations_outside_runtime.load();
        status->set_running(false);
      }
    });
    auto params =
        bench::session_params(status, std::make_shared<output::FreeTrackOutput>(std::nullopt, platform::MappedView{}));
    params.wink.enabled = wink;
    auto result = run_pipeline(std::move(params), SessionDeps{&cameras, nullptr, {}});
    if (!result) {
      state.SkipWithError(result.error().text().c_str());
      return;
    }
    const double stretch_seconds = std::chrono::duration<double>(stretch.end - stretch.start).count();
    state.SetIterationTime(stretch_seconds / measured_frames);
    seconds += stretch_seconds;
    allocated += stretch.allocations_end - stretch.allocations_start;
    outside += stretch.outside_end - stretch.outside_start;
    thread_cpu += stretch.thread_cpu_end - stretch.thread_cpu_start;
  }
  tracing = false;
  const double frames = static_cast<double>(state.iterations()) * measured_frames;
  state.counters["ms_per_frame"] = benchmark::Counter(seconds * 1000.0 / frames);
  state.counters["allocations_per_frame"] = benchmark::Counter(static_cast<double>(allocated) / frames);
  state.counters["session_thread_cpu_ms_per_frame"] = benchmark::Counter(thread_cpu * 1000.0 / frames);
  if (trace) {
    state.counters["outside_runtime_per_frame"] = benchmark::Counter(static_cast<double>(outside) / frames);
  }
}
// The system's own work per frame: the detector's run costs next to nothing.
void BM_SessionFrame(benchmark::State& state) { session_frames(state, "constant_face_detector.onnx"); }
// The same with the test detector, whose run scans the whole 640 by 640 input.
void BM_SessionFrame_TestDetector(benchmark::State& state) { session_frames(state, "test_face_detector.onnx"); }
// The allocations again, each one's stack looked at (slow: not a timing).
void BM_SessionFrame_AllocationSources(benchmark::State& state) {
  session_frames(state, "constant_face_detector.onnx", true);
}
// With the wink action on: each frame is copied for the worker whenever its slot is
// free, and the worker runs the two wink models beside the session.
void BM_SessionFrame_WinkOn(benchmark::State& state) {
  session_frames(state, "constant_face_detector.onnx", false, true);
}
BENCHMARK(BM_SessionFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionFrame_WinkOn)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionFrame_TestDetector)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionFrame_AllocationSources)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The stages of a frame one by one, to see where the time goes, each with the
// allocations it makes per run.
class CountAllocations {
 public:
  explicit CountAllocations(benchmark::State& state) : state_(&state), before_(allocations.load()) {}
  ~CountAllocations() {
    state_->counters["allocations_per_run"] = benchmark::Counter(
        static_cast<double>(allocations.load() - before_) / static_cast<double>(state_->iterations()));
  }

 private:
  benchmark::State* state_;
  long long before_;
};

camera::RgbFrame decoded_face() {
  camera::RgbFrame frame{width, height, bench::face_frame_rgb()};
  return frame;
}

void BM_DecodeMjpeg(benchmark::State& state) {
  const auto jpeg = bench::face_frame_jpeg();
  const camera::CapturedFrame captured{width, height, camera::FrameFormat::Mjpeg, jpeg};
  camera::RgbFrame out;
  (void)camera::decode_frame(captured, out);
  CountAllocations count(state);
  for (auto _ : state) benchmark::DoNotOptimize(camera::decode_frame(captured, out));
}
BENCHMARK(BM_DecodeMjpeg)->Unit(benchmark::kMicrosecond);

void BM_DetectorInput(benchmark::State& state) {
  const camera::RgbFrame frame = decoded_face();
  std::vector<float> tensor;
  to_chw_tensor(frame.pixels, width, height, detector_input_side, detector_input_side, false, tensor);
  CountAllocations count(state);
  for (auto _ : state) {
    to_chw_tensor(frame.pixels, width, height, detector_input_side, detector_input_side, false, tensor);
    benchmark::DoNotOptimize(tensor.data());
  }
}
BENCHMARK(BM_DetectorInput)->Unit(benchmark::kMicrosecond);

void BM_FaceDetection(benchmark::State& state) {
  if (!prepare_models()) return state.SkipWithError("no models");
  auto session = inference::build_onnx_session(
      bench_folder() / "constant_face_detector.onnx", true);
  if (!session) return state.SkipWithError(session.error().text().c_str());
  FaceDetector detector(std::move(*session));
  const camera::RgbFrame frame = decoded_face();
  (void)detect_face(detector, frame);
  CountAllocations count(state);
  for (auto _ : state) benchmark::DoNotOptimize(detect_face(detector, frame));
}
BENCHMARK(BM_FaceDetection)->Unit(benchmark::kMicrosecond);

void BM_CropAndHeadPose(benchmark::State& state) {
  if (!prepare_models()) return state.SkipWithError("no models");
  auto session = inference::build_onnx_session(
      bench_folder() / pose_model_file, true);
  if (!session) return state.SkipWithError(session.error().text().c_str());
  HeadPoseModel model(std::move(*session));
  const camera::RgbFrame frame = decoded_face();
  camera::RgbFrame crop;
  const FaceBox box{0.375f, 0.2917f, 0.625f, 0.7083f};
  crop_face(frame, box, crop);
  (void)estimate_head_pose(model, crop);
  CountAllocations count(state);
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
      inference::build_onnx_session(bench_folder() / file, true);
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
void BM_ModelRun_Detector(benchmark::State& state) {
  run_model(state, "constant_face_detector.onnx", detector_input_side);
}
void BM_ModelRun_TestDetector(benchmark::State& state) {
  run_model(state, "test_face_detector.onnx", detector_input_side);
}
void BM_ModelRun_HeadPose(benchmark::State& state) { run_model(state, pose_model_file, pose_input_side); }
BENCHMARK(BM_ModelRun_Detector)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModelRun_TestDetector)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModelRun_HeadPose)->Unit(benchmark::kMicrosecond);

}  // namespace
