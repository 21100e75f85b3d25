#include "calibration/overlay/raw_pose_reader.h"

#include <cstring>

#include "platform/file_mapping.h"

namespace veltrane::calibration::overlay {

std::optional<RawPose> read_raw_pose() {
  using tracking::pipeline::raw_pose_mapping_name;
  using tracking::pipeline::raw_pose_size;
  const auto mapping = platform::FileMapping::open_read(raw_pose_mapping_name);
  if (!mapping) return std::nullopt;
  const auto view = mapping->map(platform::FileMapping::Access::Read, raw_pose_size);
  if (!view) return std::nullopt;
  // One copy of the three values; the tracker writes them without a lock, so they may
  // come from two of its frames.
  RawPose pose;
  std::memcpy(&pose, view->data(), raw_pose_size);
  return pose;
}

}  // namespace veltrane::calibration::overlay
