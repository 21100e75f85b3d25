/*
 * Moves each axis along a critically damped spring in fixed 1/120 s steps, with omega and the
 * per-step decay worked out once from the smooth time.
 */
#include "tracking/pipeline/spring_smoother.h"

namespace veltrane::tracking::pipeline {
namespace {

constexpr double steps_per_second = 120.0;  // the fixed step of 1/120 s

}  // namespace

SpringSmoother::SpringSmoother(float smooth_time) : omega_(2.0 / static_cast<double>(smooth_time)) {
  const double x = omega_ / steps_per_second;
  // Example: a smooth_time of 0.25 s gives omega 8, x ≈ 0.0667 and decay ≈ 0.9355.
  decay_ = 1.0 / (1.0 + x + 0.48 * x * x + 0.235 * x * x * x);
}

void SpringSmoother::step(Axis& axis, float target) const {
  const double t = target;
  const double change = axis.current - t;
  const double temp = (axis.velocity + omega_ * change) / steps_per_second;
  const double current = t + (change + temp) * decay_;
  const double velocity = (axis.velocity - omega_ * temp) * decay_;
  axis.current = current;
  axis.velocity = velocity;
}

}  // namespace veltrane::tracking::pipeline
