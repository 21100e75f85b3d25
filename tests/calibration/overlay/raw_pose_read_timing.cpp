// Prints the cost of one raw-pose read of the overlay (open, map, copy, unmap and close
// of the mapping) where benchmarks cannot run, under Wine: run it by hand.
#include <chrono>
#include <cstdio>

#include "calibration/overlay/raw_pose_reader.h"
#include "tracking/pipeline/raw_pose.h"

int main() {
  auto tracker = veltrane::tracking::pipeline::RawPoseMapping::create();
  tracker.write({1.0f, 2.0f, 3.0f});
  constexpr int reads = 20000;
  float sum = 0.0f;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < reads; ++i) sum += veltrane::calibration::overlay::read_raw_pose()->yaw;
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  std::printf("raw-pose read: %.2f us each over %d reads (%.0f)\n", took.count() / reads, reads, sum);
}
