#pragma once
#include <cstddef>
#include <optional>
#include <span>

#include "camera/camera_facility.h"

namespace veltrane::camera {

// Which of a camera's formats a request opens, as an index into `offered`; none when
// no offered format has an accepted frame format.
//
// Without a target the first accepted format is taken. With a target, "closest" is
// decided in this order: the resolution (the smaller sum of the width's and the
// height's distance), then the frame rate (the smaller distance), then the frame
// format (the target's first, then the others in the order of `accepted`). A tie
// left after that goes to the format the camera lists first.
std::optional<std::size_t> choose_format(std::span<const CameraFormat> offered, const FormatRequest& request,
                                         std::span<const FrameFormat> accepted);

}  // namespace veltrane::camera
