// The native build has no camera facility of its own: it lists no camera and opens
// none. Sessions in this build run on a facility their caller gives them (the
// scripted camera).
#include <fmt/format.h>

#include "camera/camera_facility.h"

namespace veltrane::camera {

namespace {

class NoCameraFacility final : public CameraFacility {
 public:
  std::expected<std::vector<CameraInfo>, CameraError> list_cameras() override { return std::vector<CameraInfo>{}; }

  std::expected<std::unique_ptr<Camera>, CameraError> open_camera(std::uint64_t index, const FormatRequest&,
                                                                std::span<const FrameFormat>) override {
    if (auto device = device_index(index); !device) return std::unexpected(device.error());
    return std::unexpected(CameraError::open_device(fmt::format("{}", index), "this build has no camera facility"));
  }
};

}  // namespace

std::unique_ptr<CameraFacility> make_platform_camera_facility() { return std::make_unique<NoCameraFacility>(); }

}  // namespace veltrane::camera
