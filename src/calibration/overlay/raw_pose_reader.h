#pragma once
#include <optional>

#include "calibration/overlay/overlay_seams.h"

namespace veltrane::calibration::overlay {

// Reads the tracker's raw-pose mapping afresh at each call: opened for reading, a
// 12-byte view mapped, the three floats copied, the view unmapped and the mapping
// closed, so the overlay never holds the tracker's mapping between frames. Absent
// when no tracker has created the mapping or its view cannot be mapped.
std::optional<RawPose> read_raw_pose();

class MappedRawPoseSource final : public RawPoseSource {
 public:
  std::optional<RawPose> read() override { return read_raw_pose(); }
};

}  // namespace veltrane::calibration::overlay
