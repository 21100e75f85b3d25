#pragma once
// The two wink models beside the executable and the one number the worker takes from
// them per frame: how differently the two eyes are closed.
#include <expected>
#include <optional>
#include <vector>

#include "inference/onnx_runtime.h"
#include "tracking/records/engine_error.h"
#include "tracking/records/frame_channel.h"

namespace veltrane::wink {

using tracking::pipeline::EngineError;
using tracking::pipeline::WinkFrame;

inline constexpr const char* landmark_model_file = "face_landmarks_detector.onnx";
inline constexpr const char* blendshape_model_file = "face_blendshapes.onnx";

class BlendshapeModel;

// The face-landmark session with its input buffer, kept from frame to frame.
class LandmarkModel {
 public:
  explicit LandmarkModel(inference::OnnxSession session);

 private:
  friend std::expected<float, EngineError> blink_difference(const WinkFrame&, LandmarkModel&, BlendshapeModel&);
  inference::OnnxSession session_;
  std::vector<float> tensor_;
  std::optional<inference::InputTensor> input_;  // over tensor_, made at the first frame
};

// The blend-shape session with its input buffer, kept from frame to frame.
class BlendshapeModel {
 public:
  explicit BlendshapeModel(inference::OnnxSession session);

 private:
  friend std::expected<float, EngineError> blink_difference(const WinkFrame&, LandmarkModel&, BlendshapeModel&);
  inference::OnnxSession session_;
  std::vector<float> tensor_;
  std::optional<inference::InputTensor> input_;
};

// Crops the face out of the frame, runs the landmark model on it and the blend-shape
// model on the landmarks, and gives |score 9 - score 10|; or the error of the step
// that failed ("landmark tensor: ", "landmark infer: ", "extract landmarks: ",
// "landmark output too small: ", "blendshape tensor: ", "blendshape infer: ",
// "extract blendshapes: ", "blendshape output too small: "). A frame whose pixels are
// fewer than its size needs fails at the landmark tensor.
std::expected<float, EngineError> blink_difference(const WinkFrame& frame, LandmarkModel& landmarks,
                                                   BlendshapeModel& blendshapes);

}  // namespace veltrane::wink
