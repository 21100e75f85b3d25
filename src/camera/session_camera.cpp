/*
 * Set-up helpers for a tracking session. camera_query only logs. open_session_camera makes a
 * preferred attempt and then a fallback attempt.
 */
#include "camera/session_camera.h"

#include "log/log.h"

namespace veltrane::camera {

namespace {
// The warnings belong to the tracking session that asks.
constexpr std::string_view session_target = "veltrane::tracking::pipeline";
}  // namespace

void camera_query(CameraFacility& facility) {
  const auto cameras = facility.list_cameras();
  // A non-empty list produces no output at all.
  if (!cameras) {
    log::warn(session_target, "camera query failed: {}", cameras.error().text());
  } else if (cameras->empty()) {
    log::warn(session_target, "no cameras detected");
  }
}

std::expected<std::unique_ptr<Camera>, CameraError> open_session_camera(CameraFacility& facility,
                                                                        std::uint64_t index) {
  auto camera = facility.open_camera(index, FormatRequest::preferred(), session_formats);
  if (camera) return camera;
  return facility.open_camera(index, FormatRequest::any(), session_formats);
}

}  // namespace veltrane::camera
