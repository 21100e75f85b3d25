#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "camera/rgb_frame.h"
#include "inference/onnx_runtime.h"
#include "tracking/pipeline/face_detection.h"
#include "tracking/records/engine_error.h"

namespace veltrane::tracking::pipeline {

// The head-pose model's file, beside the executable.
inline constexpr const char* pose_model_file = "sixdrepnet360_224.onnx";
// The face crop is stretched to this square for the head-pose model.
inline constexpr std::uint32_t pose_input_side = 224;

// Head angles in degrees, as the head-pose model gives them.
struct PoseAngles {
  float yaw = 0.0f;
  float pitch = 0.0f;
  float roll = 0.0f;
  bool operator==(const PoseAngles&) const = default;
};

// Cuts the box's pixels out of the frame into `crop` (its buffer is reused): at least
// 1 by 1, no margin, black where the box reaches outside the frame.
void crop_face(const camera::RgbFrame& frame, const FaceBox& box, camera::RgbFrame& crop);

// The head-pose session with its input buffer, kept from frame to frame.
class HeadPoseModel {
 public:
  explicit HeadPoseModel(inference::OnnxSession session);

 private:
  friend std::expected<PoseAngles, EngineError> estimate_head_pose(HeadPoseModel& model, const camera::RgbFrame& crop);
  inference::OnnxSession session_;
  std::vector<float> tensor_;
  std::optional<inference::InputTensor> input_;  // over tensor_, made at the first estimate
};

// Runs the head-pose model on the crop: the first three floats of its first output as
// yaw, pitch and roll (not yet folded), or the error of the step that failed
// ("pose tensor: ", "pose inference: ", "extract pose: ", "pose output too small: ").
std::expected<PoseAngles, EngineError> estimate_head_pose(HeadPoseModel& model, const camera::RgbFrame& crop);

// An angle folded into -90..90 degrees (a NaN stays NaN).
float fold_angle(float value);

}  // namespace veltrane::tracking::pipeline
