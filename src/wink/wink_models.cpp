/*
 * Wraps an ONNX session, its input buffer and its shape into a named WinkModel, and chains the
 * landmark and blendshape models into one blink score difference per frame. The caller fills a
 * model's input, then calls run, which makes the input tensor on first use and returns the
 * session's output values. blink_difference checks the frame's size, crops the face, runs the
 * landmarks, feeds their points into the blendshape input and returns the eye score difference.
 * Every error names the model that failed.
 */
#include "wink/wink_models.h"

#include <utility>

#include "wink/face_crop.h"

namespace veltrane::wink {

WinkModel::WinkModel(inference::OnnxSession session, std::string_view name, std::size_t input_floats,
                     std::span<const std::int64_t> input_shape)
    : session_(std::move(session)), name_(name), tensor_(input_floats), shape_(input_shape) {}

std::expected<std::span<const float>, EngineError> WinkModel::run() {
  // The tensor is made only on the first run and kept in input_ for later runs. A failed build
  // leaves input_ empty, so the next run tries again.
  if (!input_) {
    auto input = inference::make_input_tensor(tensor_, shape_);
    if (!input) return std::unexpected(EngineError::make("{} tensor: {}", name_, input.error()));
    input_.emplace(std::move(*input));
  }
  if (auto ran = session_.run(*input_); !ran) {
    return std::unexpected(EngineError::make("{} infer: {}", name_, ran.error()));
  }
  auto output = session_.read_output();
  if (!output) return std::unexpected(EngineError::make("extract {}s: {}", name_, output.error()));
  return output->values;
}

WinkModel landmark_model(inference::OnnxSession session) {
  return WinkModel(std::move(session), "landmark", landmark_input_floats, landmark_input_shape);
}

WinkModel blendshape_model(inference::OnnxSession session) {
  return WinkModel(std::move(session), "blendshape", blendshape_input_floats, blendshape_input_shape);
}

std::expected<float, EngineError> blink_difference(const WinkFrame& frame, WinkModel& landmarks,
                                                   WinkModel& blendshapes) {
  // The session copies at most the frame's pixels; a shorter buffer would be read past its end.
  const std::uint64_t needed = std::uint64_t{frame.width} * frame.height * 3;
  if (frame.rgb.size() < needed) {
    return std::unexpected(EngineError::make("landmark tensor: the frame holds {} bytes, its size {}x{} needs {}",
                                             frame.rgb.size(), frame.width, frame.height, needed));
  }

  const FaceCrop crop = face_crop(frame.box_min, frame.box_max, frame.width, frame.height);
  sample_landmark_input(frame.rgb, frame.width, frame.height, crop, landmarks.input());
  auto points = landmarks.run();
  if (!points) return std::unexpected(std::move(points.error()));
  // The landmark output must hold at least landmark_output_min_floats values before
  // fill_blendshape_input reads it.
  if (points->size() < landmark_output_min_floats) {
    return std::unexpected(EngineError::make("landmark output too small: {}", points->size()));
  }

  fill_blendshape_input(*points, crop, frame.width, frame.height, blendshapes.input());
  auto scores = blendshapes.run();
  if (!scores) return std::unexpected(std::move(scores.error()));
  // The score at index eye_blink_score_second must exist, so the size has to exceed that index.
  if (scores->size() <= eye_blink_score_second) {
    return std::unexpected(EngineError::make("blendshape output too small: {}", scores->size()));
  }
  return eye_score_difference(*scores);
}

}  // namespace veltrane::wink
