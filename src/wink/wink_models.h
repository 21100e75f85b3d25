#pragma once
// The two wink models beside the executable and the one number the worker takes from
// them per frame: how differently the two eyes are closed.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "inference/onnx_runtime.h"
#include "tracking/records/engine_error.h"
#include "tracking/records/frame_channel.h"

namespace veltrane::wink {

using tracking::pipeline::EngineError;
using tracking::pipeline::WinkFrame;

inline constexpr const char* landmark_model_file = "face_landmarks_detector.onnx";
inline constexpr const char* blendshape_model_file = "face_blendshapes.onnx";

// One wink model's session with its input buffer, kept from frame to frame.
class WinkModel {
 public:
  // `name` names the model in its errors: "landmark" or "blendshape".
  WinkModel(inference::OnnxSession session, std::string_view name, std::size_t input_floats,
            std::span<const std::int64_t> input_shape);

  std::span<float> input() { return tensor_; }

  // Runs the model on its input and gives its first output as floats (valid until the
  // next run), or "<name> tensor: ", "<name> infer: " or "extract <name>s: " with the
  // runtime's text.
  std::expected<std::span<const float>, EngineError> run();

 private:
  inference::OnnxSession session_;
  std::string_view name_;
  std::vector<float> tensor_;
  std::span<const std::int64_t> shape_;
  std::optional<inference::InputTensor> input_;  // over tensor_, made at the first run
};

WinkModel landmark_model(inference::OnnxSession session);
WinkModel blendshape_model(inference::OnnxSession session);

// Crops the face out of the frame, runs the landmark model on it and the blend-shape
// model on the landmarks, and gives |score 9 - score 10|; or the error of the step
// that failed (the models' own, "landmark output too small: " or "blendshape output
// too small: "). A frame whose pixels are fewer than its size needs fails at the
// landmark tensor.
std::expected<float, EngineError> blink_difference(const WinkFrame& frame, WinkModel& landmarks,
                                                   WinkModel& blendshapes);

}  // namespace veltrane::wink
