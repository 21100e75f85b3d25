#include "wink/face_crop.h"

#include <algorithm>
#include <cmath>

namespace veltrane::wink {
namespace {

// A side shorter than one pixel counts as one; so does one that is not a number.
constexpr float min_box_side = 1.0f;
constexpr float crop_scale = 1.4f;
// The crop is moved down by this fraction of the box height, towards the eyes' middle.
constexpr float crop_drop = 0.1f;
constexpr float one_256th = 0.00390625f;
constexpr float byte_scale = 255.0f;

float box_side(float from, float to) {
  const float length = to - from;
  return length > min_box_side ? length : min_box_side;
}

}  // namespace

FaceCrop face_crop(std::array<float, 2> box_min, std::array<float, 2> box_max, std::uint32_t width,
                   std::uint32_t height) {
  const float wf = static_cast<float>(width);
  const float hf = static_cast<float>(height);
  const float x1 = box_min[0] * wf;
  const float y1 = box_min[1] * hf;
  const float x2 = box_max[0] * wf;
  const float y2 = box_max[1] * hf;
  const float w = box_side(x1, x2);
  const float h = box_side(y1, y2);

  FaceCrop crop;
  crop.side = (w > h ? w : h) * crop_scale;
  const float cx = (x1 + x2) * 0.5f;
  const float cy = (y1 + y2) * 0.5f + h * crop_drop;
  crop.origin_x = cx - crop.side * 0.5f;
  crop.origin_y = cy - crop.side * 0.5f;
  crop.step = crop.side * one_256th;
  return crop;
}

void sample_landmark_input(std::span<const std::uint8_t> rgb, std::uint32_t width, std::uint32_t height,
                           const FaceCrop& crop, std::span<float> input) {
  std::fill(input.begin(), input.end(), 0.0f);
  const float wf = static_cast<float>(width);
  const float hf = static_cast<float>(height);
  const std::size_t stride = static_cast<std::size_t>(width) * 3;

  // The columns' frame pixels are the same on every row: found once.
  std::array<std::int64_t, landmark_input_side> columns;
  for (std::uint32_t c = 0; c < landmark_input_side; ++c) {
    const float sx = (static_cast<float>(c) + 0.5f) * crop.step + crop.origin_x;
    columns[c] = -1;
    // Strict at the far edge: a sample exactly at the width is outside. The second
    // test keeps a width too large for a float's integers inside the buffer.
    if (sx >= 0.0f && sx < wf) {
      const auto px = static_cast<std::uint32_t>(sx);
      if (px < width) columns[c] = px;
    }
  }

  for (std::uint32_t r = 0; r < landmark_input_side; ++r) {
    const float sy = (static_cast<float>(r) + 0.5f) * crop.step + crop.origin_y;
    if (!(sy >= 0.0f && sy < hf)) continue;
    const auto py = static_cast<std::uint32_t>(sy);
    if (py >= height) continue;
    const std::uint8_t* row = rgb.data() + static_cast<std::size_t>(py) * stride;
    float* out = input.data() + static_cast<std::size_t>(r) * landmark_input_side * 3;
    for (std::uint32_t c = 0; c < landmark_input_side; ++c, out += 3) {
      if (columns[c] < 0) continue;
      const std::uint8_t* pixel = row + static_cast<std::size_t>(columns[c]) * 3;
      out[0] = static_cast<float>(pixel[0]) / byte_scale;
      out[1] = static_cast<float>(pixel[1]) / byte_scale;
      out[2] = static_cast<float>(pixel[2]) / byte_scale;
    }
  }
}

void fill_blendshape_input(std::span<const float> landmarks, const FaceCrop& crop, std::uint32_t width,
                           std::uint32_t height, std::span<float> input) {
  const float wf = static_cast<float>(width);
  const float hf = static_cast<float>(height);
  for (std::size_t i = 0; i < LANDMARK_SUBSET.size(); ++i) {
    const std::size_t k = LANDMARK_SUBSET[i];
    const float x = landmarks[3 * k];
    const float y = landmarks[3 * k + 1];
    // To the crop's fraction, to frame pixels, to the frame's fraction.
    input[2 * i] = (x * one_256th * crop.side + crop.origin_x) / wf;
    input[2 * i + 1] = (y * one_256th * crop.side + crop.origin_y) / hf;
  }
}

float eye_score_difference(std::span<const float> scores) {
  return std::fabs(scores[eye_blink_score_first] - scores[eye_blink_score_second]);
}

}  // namespace veltrane::wink
