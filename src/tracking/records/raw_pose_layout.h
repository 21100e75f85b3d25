#pragma once
// The raw-pose mapping as both of its sides see it: the tracking session writes it,
// the calibration overlay reads it.
#include <cstddef>
#include <string_view>

namespace veltrane::tracking::pipeline {

// The named mapping through which every pose frame's folded, unfiltered angles reach
// the calibration overlay, another process of the same desktop session.
inline constexpr std::string_view raw_pose_mapping_name = "Veltrane_RawPose";

// The mapping's layout: three little-endian 32-bit floats in degrees.
struct RawPose {
  float yaw = 0.0f;
  float pitch = 0.0f;
  float roll = 0.0f;
};
static_assert(sizeof(RawPose) == 12);
inline constexpr std::size_t raw_pose_size = sizeof(RawPose);
inline constexpr std::size_t raw_pose_yaw_offset = 0;
inline constexpr std::size_t raw_pose_pitch_offset = 4;
inline constexpr std::size_t raw_pose_roll_offset = 8;

}  // namespace veltrane::tracking::pipeline
