#pragma once
// How a tracking session meets its camera at set-up: the camera query, which only
// warns, and opening by index with the preferred request, then the fallback.
#include <cstdint>
#include <expected>
#include <memory>

#include "camera/camera_facility.h"

namespace veltrane::camera {

// Lists the cameras only to warn, with the session's log target: "no cameras
// detected" for an empty list, "camera query failed: {}" for an error.
void camera_query(CameraFacility& facility);

// Opens camera `index` with the preferred request and, when that fails, silently
// with the fallback request; both accept the session's formats. The error is the
// second attempt's.
std::expected<std::unique_ptr<Camera>, CameraError> open_session_camera(CameraFacility& facility,
                                                                        std::uint64_t index);

}  // namespace veltrane::camera
