#pragma once
// The pose filter chain: it turns the noisy, frame-paced folded pose into the filtered
// pose that centring works on. Per pose frame, in this order: the median of three and
// mean of three medians, the time step, the spike clamp (when on), the One-Euro filter.
// All state is fixed-size; nothing is allocated per frame.
#include <array>
#include <chrono>
#include <cstddef>
#include <optional>

#include "tracking/pipeline/pose_triple.h"

namespace veltrane::tracking::pipeline {

using PoseClock = std::chrono::steady_clock;
using PoseInstant = PoseClock::time_point;

// The last three poses, oldest first.
class PoseRing {
 public:
  static constexpr std::size_t capacity = 3;

  // Appends; when the ring was full the oldest pose drops out.
  void push(const PoseTriple& pose);
  void clear() { count_ = 0; }
  std::size_t size() const { return count_; }
  const PoseTriple& operator[](std::size_t i) const { return poses_[i]; }  // 0 is the oldest

 private:
  std::array<PoseTriple, capacity> poses_{};
  std::size_t count_ = 0;
};

// A median of the last three poses, then the mean of the last three medians: a single
// outlier frame is removed, and the result moves in small steps.
class MedianMeanFilter {
 public:
  PoseTriple add(const PoseTriple& folded);
  // Both rings emptied: the next result is that frame's pose alone (a recenter).
  void clear();

  const PoseRing& raw_ring() const { return raw_ring_; }
  const PoseRing& median_ring() const { return median_ring_; }

 private:
  PoseRing raw_ring_;
  PoseRing median_ring_;
};

// The median of three values, a the oldest and c the newest.
float median_of_three(float a, float b, float c);

// Seconds from one instant to a later one as a 32-bit float; 0 when `to` is not later.
float elapsed_seconds(PoseInstant from, PoseInstant to);

// The time step of each pose frame, bounded so that a burst of frames never divides
// by zero and a gap without a face counts as one tenth of a second at most.
class PoseTimeStep {
 public:
  static constexpr float min_dt = 0.001f;
  static constexpr float max_dt = 0.1f;

  explicit PoseTimeStep(PoseInstant start) : last_pose_instant_(start) {}
  // pose_dt of the frame whose filter step runs at `now`.
  float step(PoseInstant now);

 private:
  PoseInstant last_pose_instant_;
};

// One axis of the velocity-predicted outlier clamp. The first value passes; after
// that each value may stray from the prediction by a limit that widens with speed.
struct SpikeClamp {
  // The prediction uses the velocity within these bounds; the stored one is not bounded.
  static constexpr float max_predicted_speed = 400.0f;  // degrees per second
  static constexpr float limit_per_speed = 3.0f;        // limit = |v| × 3 × dt + 1
  static constexpr float base_limit = 1.0f;             // degrees
  static constexpr float velocity_smoothing = 0.35f;

  std::optional<float> previous;  // the clamped value of the previous pose frame
  float velocity = 0.0f;          // degrees per second, smoothed

  float apply(float x, float dt);
};

// One axis of the One-Euro filter: a low-pass whose cut-off rises with the speed of
// the movement, so the head at rest is steady and a quick turn still follows quickly.
struct OneEuroAxis {
  float min_cutoff;  // hertz, the cut-off at rest
  float previous_input = 0.0f;
  float previous_output = 0.0f;
  float previous_derivative = 0.0f;

  float apply(float x, float dt, bool primed);
};

class OneEuroFilter {
 public:
  static constexpr float yaw_min_cutoff = 0.22f;
  static constexpr float pitch_min_cutoff = 0.12f;
  static constexpr float roll_min_cutoff = 0.18f;

  PoseTriple apply(const PoseTriple& pose, float dt);
  // Set at the end of every pose frame, whatever path the frame took after the filter.
  void mark_primed() { primed_ = true; }
  bool primed() const { return primed_; }
  const std::array<OneEuroAxis, 3>& axes() const { return axes_; }

 private:
  std::array<OneEuroAxis, 3> axes_{{{yaw_min_cutoff}, {pitch_min_cutoff}, {roll_min_cutoff}}};
  bool primed_ = false;  // shared by the three axes
};

// The whole chain of one tracking session.
class PoseFilterChain {
 public:
  // `start` is the instant taken at the session's set-up, before the first frame.
  PoseFilterChain(bool spike_clamp, PoseInstant start) : spike_clamp_on_(spike_clamp), time_step_(start) {}

  // The filtered pose of one pose frame whose filter step runs at `now`.
  PoseTriple filter(const PoseTriple& folded, PoseInstant now);
  // A recenter restarts the median and mean only; the clamp and the One-Euro filter go on.
  void restart_median() { median_mean_.clear(); }
  // Called once the pose frame has been processed to its end.
  void end_frame() { one_euro_.mark_primed(); }

  const MedianMeanFilter& median_mean() const { return median_mean_; }
  const std::array<SpikeClamp, 3>& spike_clamp() const { return spike_clamp_; }
  const OneEuroFilter& one_euro() const { return one_euro_; }
  float last_pose_dt() const { return last_pose_dt_; }

 private:
  bool spike_clamp_on_;
  MedianMeanFilter median_mean_;
  PoseTimeStep time_step_;
  std::array<SpikeClamp, 3> spike_clamp_{};
  OneEuroFilter one_euro_;
  float last_pose_dt_ = 0.0f;
};

}  // namespace veltrane::tracking::pipeline
