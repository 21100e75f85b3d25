#pragma once
// The camera facility's errors. Each kind of failure has its own fixed wording; the
// placeholders carry the facility's details (a backend or device name, a property, a
// format name, the underlying system message).
#include <string>
#include <string_view>

namespace veltrane::camera {

class CameraError {
 public:
  enum class Kind {
    Initialize,
    Shutdown,
    General,
    StructureGeneration,
    OpenDevice,
    GetProperty,
    SetProperty,
    OpenStream,
    ReadFrame,
    ProcessFrame,
    StopStream,
    Unsupported,
    NotImplemented,
  };

  // "Could not initialize {what}: {cause}"
  static CameraError initialize(std::string_view what, std::string_view cause);
  // "Could not shutdown {what}: {cause}"
  static CameraError shutdown(std::string_view what, std::string_view cause);
  // "Error: {cause}"
  static CameraError general(std::string_view cause);
  // "Could not generate required structure {structure}: {cause}"
  static CameraError structure(std::string_view structure, std::string_view cause);
  // "Could not open device {device}: {cause}"
  static CameraError open_device(std::string_view device, std::string_view cause);
  // "Could not get device property {property}: {cause}"
  static CameraError get_property(std::string_view property, std::string_view cause);
  // "Could not set device property {property} with value {value}: {cause}"
  static CameraError set_property(std::string_view property, std::string_view value, std::string_view cause);
  // "Could not open device stream: {cause}"
  static CameraError open_stream(std::string_view cause);
  // "Could not capture frame: {cause}"
  static CameraError read_frame(std::string_view cause);
  // "Could not process frame {source} to {target}: {cause}"
  static CameraError process_frame(std::string_view source, std::string_view target, std::string_view cause);
  // "Could not stop stream: {cause}"
  static CameraError stop_stream(std::string_view cause);
  // "This operation is not supported by backend {backend}."
  static CameraError unsupported(std::string_view backend);
  // "This operation is not implemented yet: {what}"
  static CameraError not_implemented(std::string_view what);

  Kind kind() const { return kind_; }
  const std::string& text() const { return text_; }
  bool operator==(const CameraError&) const = default;

 private:
  CameraError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
};

}  // namespace veltrane::camera
