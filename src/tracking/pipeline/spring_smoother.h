#pragma once

namespace veltrane::tracking::pipeline {

// A critically damped spring that moves the writer's pose towards its target in fixed
// steps of 1/120 s, whatever time really passes, so that the smoothing per pass depends
// only on the smooth time. The decay per step is a cubic approximation of exp(-x).
//
// The state is kept in 64-bit floats: in 32-bit floats the spring stalls a few ulps
// short of its target (89.99997 for 90 degrees), and the game would never see the
// pose settle on the value it was given.
class SpringSmoother {
 public:
  struct Axis {
    double current = 0.0;   // degrees
    double velocity = 0.0;  // degrees per second
  };

  // smooth_time in seconds, positive.
  explicit SpringSmoother(float smooth_time);

  // One step of one axis towards the target (degrees); no clamp against overshoot.
  void step(Axis& axis, float target) const;

  double omega() const { return omega_; }
  double decay() const { return decay_; }

 private:
  double omega_;
  double decay_;
};

}  // namespace veltrane::tracking::pipeline
