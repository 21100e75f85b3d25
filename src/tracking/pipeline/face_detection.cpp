#include "tracking/pipeline/face_detection.h"

#include <array>

#include "tracking/pipeline/chw_tensor.h"

namespace veltrane::tracking::pipeline {
namespace {

constexpr std::array<std::int64_t, 4> detector_input_shape{1, 3, detector_input_side, detector_input_side};
constexpr std::size_t detector_input_floats = std::size_t{3} * detector_input_side * detector_input_side;
constexpr float detector_side = static_cast<float>(detector_input_side);
// The rows of an anchor: centre x, centre y, width, height, score.
constexpr std::int64_t anchor_rows = 5;
// An anchor must score strictly above this to be a face.
constexpr float score_floor = 0.4f;

}  // namespace

FaceDetector::FaceDetector(inference::OnnxSession session)
    : session_(std::move(session)), tensor_(detector_input_floats) {}

std::optional<FaceBox> decode_detection(std::span<const float> values, std::span<const std::int64_t> shape) {
  if (shape.size() < 3 || shape[1] < anchor_rows || shape[2] <= 0) return std::nullopt;
  const auto anchors = static_cast<std::uint64_t>(shape[2]);
  // A shape that promises more values than the output holds is no detection either.
  if (values.size() / anchor_rows < anchors) return std::nullopt;
  const auto n = static_cast<std::size_t>(anchors);

  const float* scores = values.data() + 4 * n;
  float best = score_floor;
  std::optional<std::size_t> candidate;
  for (std::size_t i = 0; i < n; ++i) {
    if (scores[i] > best) {
      best = scores[i];
      candidate = i;
    }
  }
  if (!candidate) return std::nullopt;

  const std::size_t i = *candidate;
  const float cx = values[i];
  const float cy = values[n + i];
  const float w = values[2 * n + i];
  const float h = values[3 * n + i];
  const float half_width = (w / detector_side) * 0.5f;
  const float half_height = (h / detector_side) * 0.5f;
  // The input was the stretched frame, so fractions of it are fractions of the frame.
  return FaceBox{cx / detector_side - half_width, cy / detector_side - half_height, cx / detector_side + half_width,
                 cy / detector_side + half_height};
}

std::expected<std::optional<FaceBox>, EngineError> detect_face(FaceDetector& detector, const camera::RgbFrame& frame) {
  to_chw_tensor(frame.pixels, frame.width, frame.height, detector_input_side, detector_input_side, false,
                detector.tensor_);
  if (!detector.input_) {
    auto input = inference::make_input_tensor(detector.tensor_, detector_input_shape);
    if (!input) return std::unexpected(EngineError::make("det tensor: {}", input.error()));
    detector.input_.emplace(std::move(*input));
  }
  if (auto ran = detector.session_.run(*detector.input_); !ran) {
    return std::unexpected(EngineError::make("face inference: {}", ran.error()));
  }
  auto output = detector.session_.read_output();
  if (!output) return std::unexpected(EngineError::make("extract det: {}", output.error()));
  return decode_detection(output->values, output->shape);
}

}  // namespace veltrane::tracking::pipeline
