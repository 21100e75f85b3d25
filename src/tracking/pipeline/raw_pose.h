#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/file_mapping.h"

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

// The session's hold on the mapping. Creating it never fails: without a mapping or a
// view the writes do nothing and only the overlay misses its input.
class RawPoseMapping {
 public:
  // Creates the mapping (or opens the existing one, as it is) and maps a writable view.
  static RawPoseMapping create();

  RawPoseMapping(RawPoseMapping&& other) noexcept;
  RawPoseMapping& operator=(RawPoseMapping&& other) noexcept;
  RawPoseMapping(const RawPoseMapping&) = delete;
  RawPoseMapping& operator=(const RawPoseMapping&) = delete;
  ~RawPoseMapping() { release(); }

  // Stores the three angles, each in one aligned 32-bit store; no lock guards them.
  void write(const RawPose& pose) const;
  // Unmaps the view, then closes the handle. The named object lives on while another
  // process holds it, with the last values written.
  void release();

  bool has_view() const { return view_ && *view_; }

 private:
  RawPoseMapping() = default;
  std::optional<platform::FileMapping> mapping_;
  std::optional<platform::MappedView> view_;
};

}  // namespace veltrane::tracking::pipeline
