/*
 * Picks one of a camera's offered formats for a request. rank_in gives a frame format's position
 * in the accepted list, or none. choose_format walks the offered formats once and skips those not
 * accepted. With no target it returns the first accepted one; with a target it keeps the one whose
 * closeness tuple compares smallest.
 */
#include "camera/format_choice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>

namespace veltrane::camera {

namespace {

std::optional<std::size_t> rank_in(std::span<const FrameFormat> accepted, FrameFormat format) {
  const auto found = std::find(accepted.begin(), accepted.end(), format);
  if (found == accepted.end()) return std::nullopt;
  return static_cast<std::size_t>(found - accepted.begin());
}

// Absolute difference taken without unsigned wrap-around, widened to 64 bits so the sum of a width
// and a height distance cannot overflow.
std::uint64_t distance(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : b - a; }

}  // namespace

std::optional<std::size_t> choose_format(std::span<const CameraFormat> offered, const FormatRequest& request,
                                         std::span<const FrameFormat> accepted) {
  // (resolution distance, frame-rate distance, format rank): smaller is closer.
  using Closeness = std::tuple<std::uint64_t, double, std::size_t>;
  std::optional<std::size_t> best;
  Closeness best_closeness{};
  for (std::size_t i = 0; i < offered.size(); ++i) {
    const CameraFormat& candidate = offered[i];
    const auto rank = rank_in(accepted, candidate.format);
    if (!rank) continue;
    if (!request.closest_to) return i;
    const CameraFormat& target = *request.closest_to;
    // A frame rate that is not a number counts as the farthest of all.
    double rate_distance = std::fabs(candidate.frame_rate - target.frame_rate);
    if (std::isnan(rate_distance)) rate_distance = INFINITY;
    // The third element is 0 for the target's own format, else 1 plus its accepted position: with
    // accepted {Mjpeg, Yuyv} and a Yuyv target, Yuyv scores 0 and Mjpeg 1.
    const Closeness closeness{distance(candidate.width, target.width) + distance(candidate.height, target.height),
                              rate_distance, candidate.format == target.format ? 0 : 1 + *rank};
    // The strict less-than keeps the earlier offered format on a full tie; tuples compare element
    // by element.
    if (!best || closeness < best_closeness) {
      best = i;
      best_closeness = closeness;
    }
  }
  return best;
}

}  // namespace veltrane::camera
