#pragma once
// The FreeTrack writer: one thread per tracking session that, about every 8 ms, moves
// its pose towards the session's TargetPose and writes it, in radians, for the game.
#include <array>

#include "output/freetrack_output.h"
#include "tracking/pipeline/spring_smoother.h"
#include "tracking/pipeline/target_pose.h"
#include "tracking/records/session_records.h"

namespace veltrane::tracking::pipeline {

// The writer's smooth time (seconds) for a session's smoothing setting (0 to 0.99):
// min(0.99, max(0, smoothing)) x 0.42 + 0.08, and at least 0.05, which only a
// smoothing that is not a number reaches.
float smooth_time_from_smoothing(float smoothing);

// The writer's state and one pass of its loop, apart from the pause between passes.
class FreeTrackWriter {
 public:
  FreeTrackWriter(TargetPoseHandle target, output::FreeTrackOutputHandle output, float smooth_time);

  // Copies the target, steps the spring of each axis once and writes the block (when
  // the output has a view; the smoothing goes on regardless).
  void pass();

  const std::array<SpringSmoother::Axis, 3>& axes() const { return axes_; }

 private:
  TargetPoseHandle target_;
  output::FreeTrackOutputHandle output_;
  SpringSmoother spring_;
  std::array<SpringSmoother::Axis, 3> axes_{};  // yaw, pitch, roll, from 0
};

// The body of the writer thread, which the tracking session starts detached at its
// set-up and ends by clearing the run flag: passes with an 8 ms pause after each, until
// the flag is found clear. The three shares are let go when it returns.
void run_freetrack_writer(RunFlag run, TargetPoseHandle target, output::FreeTrackOutputHandle output,
                          float smooth_time);

}  // namespace veltrane::tracking::pipeline
