#pragma once
// A camera facility that plays a script: a test fixture, also what the native build
// can run a tracking session on, since the native build has no real camera.
//
// It offers a list of cameras and formats, delivers prepared frames in any format,
// fails any operation on request, and records every call it receives. Its state is
// shared by the facility and the cameras it opens, so a test can read the record
// while, or after, a session uses it from its own thread.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "camera/camera_facility.h"

namespace veltrane::camera {

enum class CameraCall { ListCameras, OpenCamera, StartCapture, NextFrame, ReleaseFrame, StopCapture, ReleaseCamera };

std::string_view call_name(CameraCall call);

struct ScriptedFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  FrameFormat format = FrameFormat::RawRgb;
  std::vector<std::uint8_t> bytes;
};

// What one open_camera call asked for.
struct OpenRequest {
  std::uint64_t index = 0;
  FormatRequest request;
  std::vector<FrameFormat> accepted;
  bool operator==(const OpenRequest&) const = default;
};

class ScriptedCameraFacility : public CameraFacility {
 public:
  // One camera, "Scripted camera", offering 640 by 480 YUYV at 30 frames per second.
  ScriptedCameraFacility();

  // The cameras list_cameras reports; open_camera opens any index below their count.
  void set_cameras(std::vector<std::string> names);
  // What every camera offers; open_camera chooses among these with choose_format.
  void set_formats(std::vector<CameraFormat> formats);
  // Queues a frame for next_frame.
  void deliver(ScriptedFrame frame);
  // The next call of the operation fails with `error` (several calls queue up). For
  // next_frame the failure takes its place after the frames queued so far.
  void fail_next(CameraCall call, CameraError error);
  // Once the queued frames (and next_frame failures) are used up, start over from the
  // first instead of failing with "Could not capture frame: the scripted frames have run out".
  void repeat_frames(bool repeat);
  // Called on the caller's thread for every call, after it is recorded and before it
  // is carried out; it may use this facility.
  void on_call(std::function<void(CameraCall)> observer);

  std::vector<CameraCall> calls() const;
  std::vector<OpenRequest> open_requests() const;

  std::expected<std::vector<CameraInfo>, CameraError> list_cameras() override;
  std::expected<std::unique_ptr<Camera>, CameraError> open_camera(std::uint64_t index, const FormatRequest& request,
                                                                std::span<const FrameFormat> accepted) override;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// Prepares a frame of the format from a packed RGB picture of width * height pixels:
// the frame a camera of that format would deliver for it (YUYV and NV12 with the
// BT.601 limited-range formula, GRAY as luma, MJPEG as a JPEG of quality 90).
ScriptedFrame make_frame(FrameFormat format, std::uint32_t width, std::uint32_t height,
                         std::span<const std::uint8_t> rgb);

// A baseline JPEG of a packed RGB picture (4:2:0 chroma), or no bytes when libjpeg
// refuses the picture (an empty or oversized one).
std::vector<std::uint8_t> encode_jpeg(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgb,
                                      int quality);

}  // namespace veltrane::camera
