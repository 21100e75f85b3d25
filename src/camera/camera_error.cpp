/*
 * Builds each CameraError from its Kind and a fixed message template filled in with fmt::format.
 * Two errors compare equal only when both their kind and their text match.
 */
#include "camera/camera_error.h"

#include <fmt/format.h>

namespace veltrane::camera {

CameraError CameraError::initialize(std::string_view what, std::string_view cause) {
  return {Kind::Initialize, fmt::format("Could not initialize {}: {}", what, cause)};
}
CameraError CameraError::shutdown(std::string_view what, std::string_view cause) {
  return {Kind::Shutdown, fmt::format("Could not shutdown {}: {}", what, cause)};
}
// Keeps the cause whole behind an "Error: " prefix, with no subject placeholder.
CameraError CameraError::general(std::string_view cause) { return {Kind::General, fmt::format("Error: {}", cause)}; }
CameraError CameraError::structure(std::string_view structure, std::string_view cause) {
  return {Kind::StructureGeneration, fmt::format("Could not generate required structure {}: {}", structure, cause)};
}
CameraError CameraError::open_device(std::string_view device, std::string_view cause) {
  return {Kind::OpenDevice, fmt::format("Could not open device {}: {}", device, cause)};
}
CameraError CameraError::get_property(std::string_view property, std::string_view cause) {
  return {Kind::GetProperty, fmt::format("Could not get device property {}: {}", property, cause)};
}
// Example: set_property("Exposure", "-5", "busy") gives "Could not set device property Exposure
// with value -5: busy".
CameraError CameraError::set_property(std::string_view property, std::string_view value, std::string_view cause) {
  return {Kind::SetProperty, fmt::format("Could not set device property {} with value {}: {}", property, value, cause)};
}
CameraError CameraError::open_stream(std::string_view cause) {
  return {Kind::OpenStream, fmt::format("Could not open device stream: {}", cause)};
}
CameraError CameraError::read_frame(std::string_view cause) {
  return {Kind::ReadFrame, fmt::format("Could not capture frame: {}", cause)};
}
// Source and target are format names. Example: process_frame("YUYV", "RAWRGB", "Failed to create
// buffer") gives "Could not process frame YUYV to RAWRGB: Failed to create buffer".
CameraError CameraError::process_frame(std::string_view source, std::string_view target, std::string_view cause) {
  return {Kind::ProcessFrame, fmt::format("Could not process frame {} to {}: {}", source, target, cause)};
}
CameraError CameraError::stop_stream(std::string_view cause) {
  return {Kind::StopStream, fmt::format("Could not stop stream: {}", cause)};
}
// Unlike the other templates, this one takes no cause and ends with a full stop.
CameraError CameraError::unsupported(std::string_view backend) {
  return {Kind::Unsupported, fmt::format("This operation is not supported by backend {}.", backend)};
}
CameraError CameraError::not_implemented(std::string_view what) {
  return {Kind::NotImplemented, fmt::format("This operation is not implemented yet: {}", what)};
}

}  // namespace veltrane::camera
