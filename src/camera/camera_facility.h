#pragma once
// The camera capture facility: the few operations a tracking session needs from a
// webcam. The session takes its facility from its caller, so a test (or the native
// build) hands it a scripted camera and the product hands it Media Foundation.
//
// Threading: a facility and the cameras it opens are used from one thread, the
// thread that opened them; a camera is released on that thread too.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "camera/camera_error.h"

namespace veltrane::camera {

// Frame formats, named as the facility's messages name them.
enum class FrameFormat { Mjpeg, Yuyv, Nv12, Gray, RawRgb, RawBgr };

std::string_view format_name(FrameFormat format);

// The formats a tracking session accepts, in the session's order. Every frame a
// camera opened with this list delivers is in one of them.
inline constexpr std::array<FrameFormat, 5> session_formats = {FrameFormat::Mjpeg, FrameFormat::Yuyv,
                                                               FrameFormat::Nv12, FrameFormat::RawRgb,
                                                               FrameFormat::RawBgr};

// One format a camera offers: resolution, frame format and frame rate.
struct CameraFormat {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  FrameFormat format = FrameFormat::Yuyv;
  double frame_rate = 0.0;  // frames per second
  bool operator==(const CameraFormat&) const = default;
};

// What open_camera is asked for: the camera format closest to a target, or (no
// target) any format the camera offers among the accepted ones.
struct FormatRequest {
  std::optional<CameraFormat> closest_to;

  // The session's first attempt: closest to 640 by 480 YUYV at 30 frames per second.
  static FormatRequest preferred();
  // The session's second attempt: no preference.
  static FormatRequest any() { return {}; }
  bool operator==(const FormatRequest&) const = default;
};

struct CameraInfo {
  std::uint32_t index = 0;  // position in the facility's enumeration order
  std::string name;
  bool operator==(const CameraInfo&) const = default;
};

// A frame as the camera delivered it. The bytes belong to the camera and stay valid
// until release_frame, the next next_frame, stop_capture or the camera's release.
struct CapturedFrame {
  std::uint32_t width = 0;   // the resolution the camera announced for the frame
  std::uint32_t height = 0;
  FrameFormat format = FrameFormat::Yuyv;
  std::span<const std::uint8_t> bytes;
};

// An open camera. Destroying it is release_camera: it closes the camera and stops a
// running stream.
class Camera {
 public:
  virtual ~Camera() = default;
  // The format the camera was opened with.
  virtual CameraFormat format() const = 0;
  virtual std::expected<void, CameraError> start_capture() = 0;
  // Blocks until the camera delivers its next frame. A frame still held is released first.
  virtual std::expected<CapturedFrame, CameraError> next_frame() = 0;
  // Gives the held frame's buffer back; nothing happens when no frame is held.
  virtual void release_frame() = 0;
  virtual std::expected<void, CameraError> stop_capture() = 0;
};

class CameraFacility {
 public:
  virtual ~CameraFacility() = default;
  virtual std::expected<std::vector<CameraInfo>, CameraError> list_cameras() = 0;
  // Opens the camera at `index` in the enumeration order with a format chosen among
  // the camera's formats whose frame format is in `accepted`.
  virtual std::expected<std::unique_ptr<Camera>, CameraError> open_camera(std::uint64_t index,
                                                                        const FormatRequest& request,
                                                                        std::span<const FrameFormat> accepted) = 0;
};

// The platform's own facility: Media Foundation on Windows. The native build has no
// camera facility: its facility lists no camera and opens none.
std::unique_ptr<CameraFacility> make_platform_camera_facility();

// Device indices are 32-bit. An index beyond that opens no camera: it fails with the
// facility's open error rather than wrapping round to some other camera.
std::expected<std::uint32_t, CameraError> device_index(std::uint64_t index);

}  // namespace veltrane::camera
