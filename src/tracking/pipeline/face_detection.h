#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "camera/rgb_frame.h"
#include "inference/onnx_runtime.h"
#include "tracking/records/engine_error.h"

namespace veltrane::tracking::pipeline {

// The face detector model's file, beside the executable.
inline constexpr const char* face_model_file = "yolov8n_face_lindevs.onnx";
// The detector sees the whole frame stretched to this square.
inline constexpr std::uint32_t detector_input_side = 640;

// The face as fractions of the frame's width and height: (x1, y1) top-left and
// (x2, y2) bottom-right. Not clamped, and not ordered.
struct FaceBox {
  float x1 = 0.0f;
  float y1 = 0.0f;
  float x2 = 0.0f;
  float y2 = 0.0f;
  bool operator==(const FaceBox&) const = default;
};

// The face-detector session with its input buffer, kept from frame to frame.
class FaceDetector {
 public:
  explicit FaceDetector(inference::OnnxSession session);

 private:
  friend std::expected<std::optional<FaceBox>, EngineError> detect_face(FaceDetector& detector,
                                                                        const camera::RgbFrame& frame);
  inference::OnnxSession session_;
  std::vector<float> tensor_;
  std::optional<inference::InputTensor> input_;  // over tensor_, made at the first detection
};

// Runs the detector on the whole frame and keeps its single best anchor: a box, none
// (no anchor above the score floor, or an output of another shape), or the error of
// the step that failed ("det tensor: ", "face inference: ", "extract det: ").
std::expected<std::optional<FaceBox>, EngineError> detect_face(FaceDetector& detector, const camera::RgbFrame& frame);

// The best anchor of a [B, C, N] detector output (rows cx, cy, w, h, score of the
// 640 by 640 input) as a box in fractions: the highest score above 0.4, the first of
// equal ones, never a NaN.
std::optional<FaceBox> decode_detection(std::span<const float> values, std::span<const std::int64_t> shape);

}  // namespace veltrane::tracking::pipeline
