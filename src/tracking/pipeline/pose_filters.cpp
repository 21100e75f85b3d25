/*
 * Implements the filter stages in the order PoseFilterChain::filter runs them for each pose frame.
 * Two three-slot rings feed a median and then a mean. A time step is bounded between 1 ms and 0.1
 * s. An optional velocity-predicted clamp acts on each axis. A One-Euro low-pass acts on each
 * axis. The One-Euro axes pass their input through until end_frame has marked them primed, so the
 * first frame only seeds their state. A recenter clears the rings alone.
 */
#include "tracking/pipeline/pose_filters.h"

#include <cmath>

namespace veltrane::tracking::pipeline {
namespace {

// The derivative's own low-pass: 1 Hz, used as its time constant 1/(2π) seconds.
constexpr float derivative_time_constant = 0.15915494f;
constexpr float two_pi = 6.2831855f;
constexpr float one_euro_beta = 1.5f;
// Keeps the divisions by the time step finite even when dt is 0.
constexpr float one_euro_min_dt = 0.0001f;
constexpr float nanoseconds_per_second = 1e9f;

// Called only right after a push, so the ring holds 1 to 3 poses and count is never 0; with fewer
// than three, the mean covers only those.
PoseTriple mean_of(const PoseRing& ring) {
  // Summed from the oldest to the newest: float addition is not associative.
  PoseTriple sum = ring[0];
  for (std::size_t i = 1; i < ring.size(); ++i) {
    sum.yaw = sum.yaw + ring[i].yaw;
    sum.pitch = sum.pitch + ring[i].pitch;
    sum.roll = sum.roll + ring[i].roll;
  }
  const auto count = static_cast<float>(ring.size());
  return {sum.yaw / count, sum.pitch / count, sum.roll / count};
}

}  // namespace

void PoseRing::push(const PoseTriple& pose) {
  // When full, shifts the entries down one slot so the oldest drops out and index 0 stays the
  // oldest, without a moving head index.
  if (count_ == capacity) {
    for (std::size_t i = 1; i < capacity; ++i) poses_[i - 1] = poses_[i];
    --count_;
  }
  poses_[count_++] = pose;
}

// Examples: (1, 5, 3) gives 3; (1, 5, 7) gives 5; (4, 5, 2) gives 4.
float median_of_three(float a, float b, float c) {
  const float hi = a > b ? a : b;
  if (!(hi > c)) return hi;
  const float lo = a < b ? a : b;
  if (lo > c) return lo;
  return c;
}

PoseTriple MedianMeanFilter::add(const PoseTriple& folded) {
  raw_ring_.push(folded);
  // Until three raw poses are held, the median is the current pose itself.
  PoseTriple median = folded;
  if (raw_ring_.size() == PoseRing::capacity) {
    const PoseTriple& a = raw_ring_[0];
    const PoseTriple& b = raw_ring_[1];
    const PoseTriple& c = raw_ring_[2];
    median = {median_of_three(a.yaw, b.yaw, c.yaw), median_of_three(a.pitch, b.pitch, c.pitch),
              median_of_three(a.roll, b.roll, c.roll)};
  }
  median_ring_.push(median);
  return mean_of(median_ring_);
}

void MedianMeanFilter::clear() {
  raw_ring_.clear();
  median_ring_.clear();
}

float elapsed_seconds(PoseInstant from, PoseInstant to) {
  if (to <= from) return 0.0f;
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from);
  // Each part is converted to float separately: 1.25 s becomes 1 + 250000000 / 1e9.
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const auto nanos = elapsed - whole;
  return static_cast<float>(whole.count()) + static_cast<float>(nanos.count()) / nanoseconds_per_second;
}

float PoseTimeStep::step(PoseInstant now) {
  const float elapsed = elapsed_seconds(last_pose_instant_, now);
  // Stored before bounding, so the next step measures from this frame's real instant.
  last_pose_instant_ = now;
  // Frames 0.2 ms apart give 0.001; a 0.5 s gap gives 0.1.
  const float at_least = elapsed > min_dt ? elapsed : min_dt;
  return at_least < max_dt ? at_least : max_dt;
}

float SpikeClamp::apply(float x, float dt) {
  // The first value of each axis passes, and the velocity restarts from 0.
  if (!previous) {
    velocity = 0.0f;
    previous = x;
    return x;
  }
  const float v = velocity < -max_predicted_speed  ? -max_predicted_speed
                  : velocity > max_predicted_speed ? max_predicted_speed
                                                   : velocity;
  // Example: previous 10, velocity 50°/s, dt 0.02 give a prediction of 11 and a limit of 50 × 3 ×
  // 0.02 + 1 = 4. An input of 20 strays by 9, so it becomes 15.
  const float predicted = v * dt + *previous;
  const float limit = std::fabs(v) * limit_per_speed * dt + base_limit;
  const float error = x - predicted;
  if (std::fabs(error) > limit) x = predicted + limit * (error > 0.0f ? 1.0f : -1.0f);
  // The velocity follows the clamped value. In the example it becomes 50 + ((15 − 10) / 0.02 − 50)
  // × 0.35 = 120.
  velocity = velocity + ((x - *previous) / dt - velocity) * velocity_smoothing;
  previous = x;
  return x;
}

float OneEuroAxis::apply(float x, float dt, bool primed) {
  const float te = dt > one_euro_min_dt ? dt : one_euro_min_dt;
  float derivative = 0.0f;
  // Unprimed, the output is the input and the derivative is 0; this only seeds the state.
  float y = x;
  if (primed) {
    // From the previous input, not the previous output: a constant input has no
    // derivative even while the output still moves towards it.
    const float raw_derivative = (x - previous_input) / te;
    // With dt = 0.033, a_d = 1 / (1 + 0.159 / 0.033) ≈ 0.17.
    const float a_d = 1.0f / (1.0f + derivative_time_constant / te);
    derivative = previous_derivative * (1.0f - a_d) + raw_derivative * a_d;
    const float cutoff = min_cutoff + one_euro_beta * std::fabs(derivative);
    // For yaw at rest (cut-off 0.22 Hz, dt 0.033), a ≈ 0.044; at a derivative of 10°/s the cut-off
    // is 15.22 Hz and a ≈ 0.76.
    const float a = 1.0f / (1.0f + (1.0f / (two_pi * cutoff)) / te);
    y = previous_output * (1.0f - a) + x * a;
  }
  previous_input = x;
  previous_output = y;
  previous_derivative = derivative;
  return y;
}

// All three axes take the one primed_ flag, so they start filtering on the same frame.
PoseTriple OneEuroFilter::apply(const PoseTriple& pose, float dt) {
  return {axes_[0].apply(pose.yaw, dt, primed_), axes_[1].apply(pose.pitch, dt, primed_),
          axes_[2].apply(pose.roll, dt, primed_)};
}

PoseTriple PoseFilterChain::filter(const PoseTriple& folded, PoseInstant now) {
  PoseTriple pose = median_mean_.add(folded);
  // The time step is taken even with the clamp off, so the One-Euro filter always gets the bounded
  // dt.
  const float dt = time_step_.step(now);
  last_pose_dt_ = dt;
  if (spike_clamp_on_) {
    pose = {spike_clamp_[0].apply(pose.yaw, dt), spike_clamp_[1].apply(pose.pitch, dt),
            spike_clamp_[2].apply(pose.roll, dt)};
  }
  return one_euro_.apply(pose, dt);
}

}  // namespace veltrane::tracking::pipeline
