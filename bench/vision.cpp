// The vision stages' own work per frame: the detector's tensor from a camera frame,
// measured against only writing the same 4.9 MB (the memory-write limit), and the
// head-pose tensor from a face crop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "camera/rgb_frame.h"
#include "tracking/pipeline/chw_tensor.h"
#include "tracking/pipeline/head_pose.h"

namespace {

using namespace veltrane::tracking::pipeline;

// The fastest repetition: on a shared machine the other statistics mostly measure
// the neighbours.
double fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

// Fixed-seed linear congruential noise, so every run feeds the same bytes; the state wraps modulo
// 2^32 through unsigned arithmetic, and each byte takes the top eight bits of the state, which
// vary more than its low bits.
std::vector<std::uint8_t> noise(std::size_t bytes) {
  std::vector<std::uint8_t> data(bytes);
  std::uint32_t state = 12345;
  for (auto& b : data) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(state >> 24);
  }
  return data;
}

// The write-only baseline: 3 × 640 × 640 floats is 4,915,200 bytes per pass, and the value changes
// each pass so no fill merely repeats the last one.
void BM_WriteDetectorTensorOnly(benchmark::State& state) {
  std::vector<float> out(3 * 640 * 640);
  float value = 0.0f;
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), value);
    value += 1.0f;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  // The same output bytes are counted here and in BM_DetectorTensor, so their byte rates compare
  // directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * out.size() * sizeof(float));
}
BENCHMARK(BM_WriteDetectorTensorOnly)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

void BM_DetectorTensor(benchmark::State& state) {
  // Source width and height come from the Args pairs below; the output is 640 by 640 either way,
  // so a 1280 by 720 frame means more reading but the same writing.
  const auto width = static_cast<std::uint32_t>(state.range(0));
  const auto height = static_cast<std::uint32_t>(state.range(1));
  const auto rgb = noise(static_cast<std::size_t>(width) * height * 3);
  std::vector<float> out(3 * 640 * 640);
  for (auto _ : state) {
    to_chw_tensor(rgb, width, height, 640, 640, false, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * out.size() * sizeof(float));
}
BENCHMARK(BM_DetectorTensor)
    ->Args({640, 480})
    ->Args({1280, 720})
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", fastest);

void BM_PoseTensorFrom200Crop(benchmark::State& state) {
  // No byte rate is set here, so this run reports time alone.
  const auto rgb = noise(200 * 200 * 3);
  std::vector<float> out(3 * 224 * 224);
  for (auto _ : state) {
    to_chw_tensor(rgb, 200, 200, 224, 224, true, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PoseTensorFrom200Crop)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

void BM_CropFace200(benchmark::State& state) {
  veltrane::camera::RgbFrame frame{640, 480, noise(640 * 480 * 3)};
  veltrane::camera::RgbFrame crop;
  // Normalized corners from 200/640 to 400/640 across and 140/480 to 340/480 down select the 200
  // by 200 pixel square whose top left corner is at (200, 140).
  const FaceBox box{200.0f / 640, 140.0f / 480, 400.0f / 640, 340.0f / 480};
  for (auto _ : state) {
    crop_face(frame, box, crop);
    benchmark::DoNotOptimize(crop.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CropFace200)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

}  // namespace
