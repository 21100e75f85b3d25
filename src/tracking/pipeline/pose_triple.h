#pragma once
// One head pose in degrees, the unit every pose stage hands on to the next.

namespace veltrane::tracking::pipeline {

struct PoseTriple {
  float yaw = 0.0f;
  float pitch = 0.0f;
  float roll = 0.0f;
  bool operator==(const PoseTriple&) const = default;
};

}  // namespace veltrane::tracking::pipeline
