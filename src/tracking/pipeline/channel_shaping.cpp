#include "tracking/pipeline/channel_shaping.h"

#include <array>
#include <cmath>

namespace veltrane::tracking::pipeline {
namespace {

constexpr float two_pi = 6.2831855f;
// Tested in this order; the first within the snap radius wins.
constexpr std::array<float, 4> axis_directions{0.0f, 1.5707964f, 3.1415927f, 4.712389f};

float clamp_unit(float v) { return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v; }

// An angle brought into [0, 2π).
float wrap_angle(float angle) {
  float wrapped = std::fmod(angle, two_pi);
  if (wrapped < 0.0f) wrapped = wrapped + two_pi;
  return wrapped;
}

}  // namespace

ShapingParameters ShapingParameters::from(const ChannelShaping& shaping) {
  ShapingParameters p;
  p.arms = shaping.arms >= min_arms ? shaping.arms : fallback_arms;
  p.step = two_pi / static_cast<float>(p.arms);
  // A value that is not a number gives the bound it is held to: a dead zone of 0, a
  // full scale of 1.
  const float z = shaping.center_dead_zone;
  p.dead_zone = std::isnan(z) || z < 0.0f ? 0.0f : z > max_dead_zone ? max_dead_zone : z;
  p.live_range = 1.0f - p.dead_zone;
  const float f = shaping.full_scale;
  p.full_scale = std::isnan(f) || f < min_full_scale ? min_full_scale : f;
  p.enabled = shaping.shaping_enabled;
  p.emphasize_hv = shaping.emphasize_hv;
  return p;
}

float snap_direction(float alpha, const ShapingParameters& parameters) {
  if (parameters.emphasize_hv) {
    const float a = wrap_angle(alpha);
    for (const float axis : axis_directions) {
      const float delta = std::fabs(a - axis);
      const float around = two_pi - delta;
      const float distance = delta < around ? delta : around;
      if (distance <= ChannelShaper::axis_snap_radius) return axis;
    }
  }
  // std::round takes halves away from zero.
  return wrap_angle(std::round(alpha / parameters.step) * parameters.step);
}

void ChannelShaper::lock(float x, float y, float alpha, bool at_edge) {
  lock_angle_ = snap_direction(alpha, parameters_);
  lock_offset_ = -x * std::sin(lock_angle_) + y * std::cos(lock_angle_);
  at_edge_ = at_edge;
  locked_ = true;
}

PoseTriple ChannelShaper::apply(const PoseTriple& response) {
  if (!parameters_.enabled) {
    locked_ = false;
    at_edge_ = false;
    return response;
  }
  const float F = parameters_.full_scale;
  const float z = parameters_.dead_zone;
  const float x = clamp_unit(response.yaw / F);
  const float y = clamp_unit(response.pitch / F);
  const float ax = std::fabs(x);
  const float ay = std::fabs(y);
  // The larger of the two, so the central zone is a square.
  const float m = ax > ay ? ax : ay;
  const float alpha = std::atan2(y, x);

  if (m <= z) {
    locked_ = false;
    return {0.0f, 0.0f, response.roll};
  }
  if (!locked_) {
    lock(x, y, alpha, false);
  } else if (m < edge || at_edge_) {
    at_edge_ = m >= edge;
  } else {
    lock(x, y, alpha, true);
  }

  // Only the component along the arm follows the head, with its own dead zone and a
  // power curve; the sideways offset stays as it was locked.
  const float cos_t = std::cos(lock_angle_);
  const float sin_t = std::sin(lock_angle_);
  float along = (x * cos_t + y * sin_t - z) / parameters_.live_range;
  along = along < 0.0f ? 0.0f : along > 1.0f ? 1.0f : along;
  along = std::pow(along, along_power);
  float ox = along * cos_t + lock_offset_ * -sin_t;
  float oy = along * sin_t + lock_offset_ * cos_t;
  const float length = std::sqrt(ox * ox + oy * oy);
  if (length > 1.0f) {
    ox = ox / length;
    oy = oy / length;
  }
  return {ox * F, oy * F, response.roll};
}

}  // namespace veltrane::tracking::pipeline
