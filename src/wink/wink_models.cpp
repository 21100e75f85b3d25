#include "wink/wink_models.h"

#include <cstdint>

#include "wink/face_crop.h"

namespace veltrane::wink {

LandmarkModel::LandmarkModel(inference::OnnxSession session)
    : session_(std::move(session)), tensor_(landmark_input_floats) {}

BlendshapeModel::BlendshapeModel(inference::OnnxSession session)
    : session_(std::move(session)), tensor_(blendshape_input_floats) {}

std::expected<float, EngineError> blink_difference(const WinkFrame& frame, LandmarkModel& landmarks,
                                                   BlendshapeModel& blendshapes) {
  // The session copies at most the frame's pixels; a shorter buffer would be read past its end.
  const std::uint64_t needed = std::uint64_t{frame.width} * frame.height * 3;
  if (frame.rgb.size() < needed) {
    return std::unexpected(EngineError::make("landmark tensor: the frame holds {} bytes, its size {}x{} needs {}",
                                             frame.rgb.size(), frame.width, frame.height, needed));
  }

  const FaceCrop crop = face_crop(frame.box_min, frame.box_max, frame.width, frame.height);
  sample_landmark_input(frame.rgb, frame.width, frame.height, crop, landmarks.tensor_);
  if (!landmarks.input_) {
    auto input = inference::make_input_tensor(landmarks.tensor_, landmark_input_shape);
    if (!input) return std::unexpected(EngineError::make("landmark tensor: {}", input.error()));
    landmarks.input_.emplace(std::move(*input));
  }
  if (auto ran = landmarks.session_.run(*landmarks.input_); !ran) {
    return std::unexpected(EngineError::make("landmark infer: {}", ran.error()));
  }
  auto points = landmarks.session_.read_output();
  if (!points) return std::unexpected(EngineError::make("extract landmarks: {}", points.error()));
  if (points->values.size() < landmark_output_min_floats) {
    return std::unexpected(EngineError::make("landmark output too small: {}", points->values.size()));
  }

  fill_blendshape_input(points->values, crop, frame.width, frame.height, blendshapes.tensor_);
  if (!blendshapes.input_) {
    auto input = inference::make_input_tensor(blendshapes.tensor_, blendshape_input_shape);
    if (!input) return std::unexpected(EngineError::make("blendshape tensor: {}", input.error()));
    blendshapes.input_.emplace(std::move(*input));
  }
  if (auto ran = blendshapes.session_.run(*blendshapes.input_); !ran) {
    return std::unexpected(EngineError::make("blendshape infer: {}", ran.error()));
  }
  auto scores = blendshapes.session_.read_output();
  if (!scores) return std::unexpected(EngineError::make("extract blendshapes: {}", scores.error()));
  if (scores->values.size() <= eye_blink_score_second) {
    return std::unexpected(EngineError::make("blendshape output too small: {}", scores->values.size()));
  }
  return eye_score_difference(scores->values);
}

}  // namespace veltrane::wink
