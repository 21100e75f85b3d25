/*
 * Computes each axis's response from the deflection, the dead zone, the knee and the gain,
 * inverting yaw and pitch.
 */
#include "tracking/pipeline/response_curve.h"

#include <cmath>

namespace veltrane::tracking::pipeline {

float ResponseCurve::axis(float x, float c, float g, bool inverted) const {
  const float d = x - c;
  const float distance = std::fabs(d);
  if (distance <= dead_zone_) return 0.0f;
  // Example: d = 3.5 gives k = 0.5 and 3.5 × 0.25 = 0.875 times the gain; from d = 7 on, k is 1
  // and the response is g × d.
  const float ratio = distance / knee_degrees;
  const float k = ratio < 1.0f ? ratio : 1.0f;
  const float k2 = k * k;
  return g * (inverted ? -d : d) * k2;
}

PoseTriple ResponseCurve::apply(const PoseTriple& filtered, const PoseTriple& centre, const PoseTriple& gains) const {
  return {axis(filtered.yaw, centre.yaw, gains.yaw, true), axis(filtered.pitch, centre.pitch, gains.pitch, true),
          axis(filtered.roll, centre.roll, gains.roll, false)};
}

}  // namespace veltrane::tracking::pipeline
