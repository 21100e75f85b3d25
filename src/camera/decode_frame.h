#pragma once
#include <expected>

#include "camera/camera_error.h"
#include "camera/camera_facility.h"
#include "camera/rgb_frame.h"

namespace veltrane::camera {

// Decodes a captured frame into `out`: MJPEG through libjpeg, the other formats by
// conversion. `out` keeps its buffer from frame to frame, so a steady stream of
// frames of one size allocates nothing here; only out.pixels' first
// width * height * 3 bytes are the image.
//
// `out` takes the frame's announced width and height. A JPEG image of another size
// keeps its own rows as decoded (they are not re-laid to the announced width); a
// result that holds fewer than width * height * 3 bytes is the error
// "Could not process frame {format} to RAWRGB: Failed to create buffer".
// On an error `out` holds no usable image.
std::expected<void, CameraError> decode_frame(const CapturedFrame& frame, RgbFrame& out);

}  // namespace veltrane::camera
