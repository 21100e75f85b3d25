#include "tracking/pipeline/freetrack_writer.h"

#include <chrono>

#include "platform/precise_sleep.h"

namespace veltrane::tracking::pipeline {
namespace {

constexpr float smoothing_max = 0.99f;
constexpr float smooth_time_per_smoothing = 0.42f;  // seconds
constexpr float smooth_time_base = 0.08f;           // seconds
constexpr float smooth_time_floor = 0.05f;          // seconds

// The block carries radians; the product is taken in 32-bit floats.
constexpr float radians_per_degree = 0.017453292f;

constexpr std::chrono::milliseconds pause_between_passes{8};

}  // namespace

float smooth_time_from_smoothing(float smoothing) {
  // Written out, not with std::clamp/std::max: a smoothing that is not a number must
  // pass through the clamp unchanged and be caught by the floor alone.
  float s = smoothing;
  if (s < 0.0f) s = 0.0f;
  if (s > smoothing_max) s = smoothing_max;
  const float smooth_time = s * smooth_time_per_smoothing + smooth_time_base;
  return smooth_time >= smooth_time_floor ? smooth_time : smooth_time_floor;
}

FreeTrackWriter::FreeTrackWriter(TargetPoseHandle target, output::FreeTrackOutputHandle output, float smooth_time)
    : target_(std::move(target)), output_(std::move(output)), spring_(smooth_time) {}

void FreeTrackWriter::pass() {
  const TargetPose::Angles t = target_->copy();
  spring_.step(axes_[0], t.yaw);
  spring_.step(axes_[1], t.pitch);
  spring_.step(axes_[2], t.roll);
  const output::FreeTrackAngles radians{
      static_cast<float>(axes_[0].current) * radians_per_degree,
      static_cast<float>(axes_[1].current) * radians_per_degree,
      static_cast<float>(axes_[2].current) * radians_per_degree,
  };
  output_->write(radians);
}

void run_freetrack_writer(RunFlag run, TargetPoseHandle target, output::FreeTrackOutputHandle output,
                          float smooth_time) {
  FreeTrackWriter writer(std::move(target), std::move(output), smooth_time);
  platform::PreciseSleeper sleeper;
  while (run.is_set()) {
    writer.pass();
    sleeper.sleep(pause_between_passes);
  }
}

}  // namespace veltrane::tracking::pipeline
