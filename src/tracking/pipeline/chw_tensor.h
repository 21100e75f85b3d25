#pragma once
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace veltrane::tracking::pipeline {

// A float truncated toward zero into the unsigned 32-bit range: negative values and
// NaN give 0, values past the range its largest value. (A plain cast of those is
// undefined behaviour.)
constexpr std::uint32_t truncate_saturating(float value) {
  constexpr float past_range = 4294967296.0f;
  if (!(value > 0.0f)) return 0;
  if (value >= past_range) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(value);
}

// Samples packed RGB (src_width by src_height) to dst_width by dst_height with the
// nearest source pixel, channel-first: the red plane, then green, then blue, each row
// by row. Values are byte / 255, or with `imagenet` (byte / 255 - mean) / std per
// channel. `out` is resized to 3 * dst_width * dst_height and reused, so a caller
// that keeps it allocates only once. Source pixels the buffer does not hold read as
// black.
void to_chw_tensor(std::span<const std::uint8_t> rgb, std::uint32_t src_width, std::uint32_t src_height,
                   std::uint32_t dst_width, std::uint32_t dst_height, bool imagenet, std::vector<float>& out);

}  // namespace veltrane::tracking::pipeline
