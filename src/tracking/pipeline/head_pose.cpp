/*
 * Turns a face box into head angles: crop_face cuts the box out of the frame, estimate_head_pose
 * turns the crop into the model's 1×3×224×224 input and reads three floats back, and fold_angle
 * maps each into -90..90. The session calls them in that order for each frame that holds a box.
 * The model's float buffer is sized once at construction. The input tensor over that buffer is
 * made at the first estimate and reused, so later calls only refill the buffer.
 */
#include "tracking/pipeline/head_pose.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "tracking/pipeline/chw_tensor.h"

namespace veltrane::tracking::pipeline {
namespace {

// One image, three channels, 224 square; pose_input_floats matches it at 3 × 224 × 224 = 150528.
constexpr std::array<std::int64_t, 4> pose_input_shape{1, 3, pose_input_side, pose_input_side};
constexpr std::size_t pose_input_floats = std::size_t{3} * pose_input_side * pose_input_side;
constexpr std::size_t pose_angle_count = 3;

}  // namespace

void crop_face(const camera::RgbFrame& frame, const FaceBox& box, camera::RgbFrame& crop) {
  const float width = static_cast<float>(frame.width);
  const float height = static_cast<float>(frame.height);
  const std::uint32_t x0 = truncate_saturating(box.x1 * width);
  const std::uint32_t y0 = truncate_saturating(box.y1 * height);
  // fmin keeps the frame's edge when the box's far side is not a number.
  const std::uint32_t x_end = truncate_saturating(std::fmin(box.x2 * width, width));
  const std::uint32_t y_end = truncate_saturating(std::fmin(box.y2 * height, height));
  // An empty or reversed box gives a crop one pixel wide or high; for example, x1 = 0.5 and x2 =
  // 0.4 on a 640-wide frame give x0 = 320 and x_end = 256, so the width is 1.
  const std::uint32_t crop_width = std::max<std::uint32_t>(x_end > x0 ? x_end - x0 : 0, 1);
  const std::uint32_t crop_height = std::max<std::uint32_t>(y_end > y0 ? y_end - y0 : 0, 1);

  crop.width = crop_width;
  crop.height = crop_height;
  const std::size_t crop_stride = static_cast<std::size_t>(crop_width) * 3;
  crop.pixels.resize(crop_stride * crop_height);
  // The buffer is reused, so without this fill the previous crop's bytes would show wherever
  // nothing is copied below.
  std::fill(crop.pixels.begin(), crop.pixels.end(), std::uint8_t{0});

  // A box that starts right of the frame leaves the crop all black.
  if (x0 >= frame.width) return;
  // Clips the copy at the frame's right edge: with a 640-wide frame, x0 = 600 and a crop 100 wide,
  // 40 columns are copied and 60 stay black.
  const std::size_t columns = std::min<std::size_t>(crop_width, frame.width - x0);
  const std::size_t frame_stride = static_cast<std::size_t>(frame.width) * 3;
  // The row index is 64-bit, so y0 + r cannot wrap; rows below the frame's bottom stay black.
  for (std::uint64_t r = 0; r < crop_height && y0 + r < frame.height; ++r) {
    const std::size_t start = static_cast<std::size_t>(y0 + r) * frame_stride + static_cast<std::size_t>(x0) * 3;
    // A frame buffer shorter than its size gives what it holds; the rest stays black.
    if (start >= frame.pixels.size()) break;
    const std::size_t bytes = std::min(columns * 3, frame.pixels.size() - start);
    std::memcpy(crop.pixels.data() + r * crop_stride, frame.pixels.data() + start, bytes);
  }
}

HeadPoseModel::HeadPoseModel(inference::OnnxSession session)
    : session_(std::move(session)), tensor_(pose_input_floats) {}

std::expected<PoseAngles, EngineError> estimate_head_pose(HeadPoseModel& model, const camera::RgbFrame& crop) {
  // Refills the buffer in place on every call, so the input tensor made over it at the first call
  // sees this crop.
  to_chw_tensor(crop.pixels, crop.width, crop.height, pose_input_side, pose_input_side, true, model.tensor_);
  // If making the tensor fails, input_ stays empty and the next call tries again.
  if (!model.input_) {
    auto input = inference::make_input_tensor(model.tensor_, pose_input_shape);
    if (!input) return std::unexpected(EngineError::make("pose tensor: {}", input.error()));
    model.input_.emplace(std::move(*input));
  }
  if (auto ran = model.session_.run(*model.input_); !ran) {
    return std::unexpected(EngineError::make("pose inference: {}", ran.error()));
  }
  auto output = model.session_.read_output();
  if (!output) return std::unexpected(EngineError::make("extract pose: {}", output.error()));
  // Only the first three values are used; any further ones are ignored.
  const auto values = output->values;
  if (values.size() < pose_angle_count) {
    return std::unexpected(EngineError::make("pose output too small: {}", values.size()));
  }
  return PoseAngles{values[0], values[1], values[2]};
}

// For example, 370 becomes 10, 250 becomes -110 and then 70, and -200 becomes 160 and then -20. An
// infinity gives NaN from fmod, and no comparison changes a NaN.
float fold_angle(float value) {
  float a = std::fmod(value, 360.0f);
  if (a > 180.0f) a -= 360.0f;
  if (a < -180.0f) a += 360.0f;
  if (a > 90.0f) {
    a -= 180.0f;
  } else if (a < -90.0f) {
    a += 180.0f;
  }
  return a;
}

}  // namespace veltrane::tracking::pipeline
