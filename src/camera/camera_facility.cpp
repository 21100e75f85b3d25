/*
 * Names frame formats for messages, builds the session's preferred format request, and narrows
 * 64-bit device indices to the facility's 32-bit ones.
 */
#include "camera/camera_facility.h"

#include <limits>

#include <fmt/format.h>

namespace veltrane::camera {

std::string_view format_name(FrameFormat format) {
  switch (format) {
    case FrameFormat::Mjpeg:
      return "MJPEG";
    case FrameFormat::Yuyv:
      return "YUYV";
    case FrameFormat::Nv12:
      return "NV12";
    case FrameFormat::Gray:
      return "GRAY";
    case FrameFormat::RawRgb:
      return "RAWRGB";
    case FrameFormat::RawBgr:
      return "RAWBGR";
  }
  // Reached only for a value outside the listed enumerators, such as one produced by a cast.
  return "UNKNOWN";
}

namespace {
constexpr std::uint32_t preferred_width = 640;
constexpr std::uint32_t preferred_height = 480;
constexpr FrameFormat preferred_format = FrameFormat::Yuyv;
constexpr double preferred_frame_rate = 30.0;
}  // namespace

FormatRequest FormatRequest::preferred() {
  return {CameraFormat{preferred_width, preferred_height, preferred_format, preferred_frame_rate}};
}

std::expected<std::uint32_t, CameraError> device_index(std::uint64_t index) {
  // Example: index 4294967296 is one past the 32-bit maximum, so it yields an open_device error
  // whose device text is "4294967296".
  if (index > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(CameraError::open_device(fmt::format("{}", index), "the index is beyond the 32-bit device indices"));
  }
  return static_cast<std::uint32_t>(index);
}

}  // namespace veltrane::camera
