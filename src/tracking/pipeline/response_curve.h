#pragma once
// The dead zone around the centre, a soft knee that keeps small head movements small,
// the per-axis sign and the gain: centred, filtered pose in, response angles out.
#include "tracking/pipeline/pose_triple.h"

namespace veltrane::tracking::pipeline {

class ResponseCurve {
 public:
  // Up to this far from the centre the response grows with the cube of the deflection,
  // beyond it linearly with the gain as slope.
  static constexpr float knee_degrees = 7.0f;

  explicit ResponseCurve(float dead_zone) : dead_zone_(dead_zone) {}

  // Yaw and pitch turn the other way from the deflection; roll follows it.
  PoseTriple apply(const PoseTriple& filtered, const PoseTriple& centre, const PoseTriple& gains) const;
  // One axis: the response to the deflection d = x − c with gain g, turned against
  // the deflection when `inverted`; 0 inside the dead zone, its edge |d| = dead zone included.
  float axis(float x, float c, float g, bool inverted) const;

  float dead_zone() const { return dead_zone_; }

 private:
  float dead_zone_;  // degrees, half-width
};

}  // namespace veltrane::tracking::pipeline
