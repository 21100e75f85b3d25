// One pose frame through the whole pose processing: filters, calibration check and
// recenter poll, centre, response curve and channel shaper. Target: at most 1 µs on
// one core and no heap allocation per frame; every allocation in the process is
// counted, and the per-frame count is reported as `allocations_per_frame`.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "calibration/calibration_file.h"
#include "tracking/pipeline/pose_processor.h"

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

using namespace veltrane::tracking::pipeline;

// A head that looks around: far enough to pass the dead zone and lock the shaper,
// with the noise of a real pose model.
std::array<PoseTriple, 256> head_path() {
  std::array<PoseTriple, 256> path{};
  for (std::size_t i = 0; i < path.size(); ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(path.size()) * 6.2831855f;
    const float noise = static_cast<float>((i * 7919) % 13) * 0.05f;
    path[i] = {40.0f * std::sin(t) + noise, 25.0f * std::sin(2.0f * t) - noise, 5.0f * std::cos(t)};
  }
  return path;
}

std::filesystem::path bench_folder() {
  auto folder = std::filesystem::temp_directory_path() / "veltrane_bench_pose_chain";
  std::filesystem::create_directories(folder);
  return folder;
}

void run(benchmark::State& state, bool calibrated) {
  const auto file = bench_folder() / "calibration.json";
  std::filesystem::remove(file);
  if (calibrated) {
    veltrane::calibration::write_calibration_file(
        file, {1.0f, -3.2f, 0.45f, 3.8f, 4.1f, 1.0f, 3.8f, 3.79f, 4.09f, 4.15f, 11.0f, -20.95f});
  }
  const long long before_setup = allocations.load();
  const PoseSettings settings{2.5f, 2.0f, 1.0f, 3.0f, true, ChannelShaping{}};
  PoseProcessor processor(settings, CalibrationWatch::open(file), RecenterEvent::create(), PoseClock::now());
  const auto path = head_path();
  // Past the warm-up and the stillness search, so every frame has a centre.
  for (int i = 0; i < 200; ++i) processor.process({0.0f, 0.0f, 0.0f}, PoseClock::now());

  // Non-zero: shows that the count sees the set-up's allocations (paths, the file).
  state.counters["setup_allocations"] = benchmark::Counter(static_cast<double>(allocations.load() - before_setup));

  std::size_t i = 0;
  const long long before = allocations.load();
  for (auto _ : state) {
    ProcessedPose result = processor.process(path[i++ % path.size()], PoseClock::now());
    benchmark::DoNotOptimize(result);
  }
  const long long allocated = allocations.load() - before;
  state.counters["allocations_per_frame"] =
      benchmark::Counter(static_cast<double>(allocated) / static_cast<double>(state.iterations()));
  state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocated));
  std::filesystem::remove(file);
}

void BM_PoseFrame_AutomaticCentre(benchmark::State& state) { run(state, false); }
void BM_PoseFrame_Calibrated(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_PoseFrame_AutomaticCentre);
BENCHMARK(BM_PoseFrame_Calibrated);

}  // namespace
