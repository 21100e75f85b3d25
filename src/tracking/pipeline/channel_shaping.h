#pragma once
// Channel shaping: once the head leaves a central zone, the yaw-pitch output is locked
// onto one of a fixed number of directions (the arms), moves only along it and keeps
// the sideways offset it had when it locked. It unlocks in the centre and re-locks
// when the response reaches the edge of its range. Roll is never shaped.
#include <cstdint>

#include "tracking/pipeline/pose_triple.h"

namespace veltrane::tracking::pipeline {

// The user's shaping settings, as the front ends fill them and the Settings tab edits
// them. A session reads them once, at its set-up.
struct ChannelShaping {
  std::uint32_t arms = 48;        // lock directions; fewer than 5 count as 4
  std::uint32_t lanes = 3;        // "Lanes per axis": carried, not used by the engine
  float center_dead_zone = 0.5f;  // fraction of full_scale; clamped to 0 to 0.95
  float lane_grab = 0.8f;         // "Lane grab / lock": carried, not used by the engine
  float full_scale = 90.0f;       // degrees that map to 1.0; below 1 counts as 1
  bool shaping_enabled = true;
  bool emphasize_hv = true;  // directions near the four axis directions snap to the axis
  bool operator==(const ChannelShaping&) const = default;
};

// What the shaper works with, derived once from the settings, clamped so that nothing
// divides by zero.
struct ShapingParameters {
  static constexpr std::uint32_t min_arms = 5;       // fewer count as
  static constexpr std::uint32_t fallback_arms = 4;  // this many
  static constexpr float max_dead_zone = 0.95f;
  static constexpr float min_full_scale = 1.0f;

  static ShapingParameters from(const ChannelShaping& shaping);

  std::uint32_t arms;  // effective number of arms
  float step;          // radians between two arms
  float dead_zone;     // z, in units of the full scale
  float live_range;    // 1 − z
  float full_scale;    // F, degrees
  bool enabled;
  bool emphasize_hv;
};

// The lock direction for the direction angle alpha (radians), in [0, 2π).
float snap_direction(float alpha, const ShapingParameters& parameters);

class ChannelShaper {
 public:
  static constexpr float edge = 0.95f;          // the normalised response that re-locks
  static constexpr float along_power = 1.3f;    // the curve of the movement along the arm
  static constexpr float axis_snap_radius = 0.3f;  // radians around each axis direction

  explicit ChannelShaper(const ChannelShaping& shaping) : parameters_(ShapingParameters::from(shaping)) {}

  // The yaw and pitch response shaped; the roll response passes unchanged.
  PoseTriple apply(const PoseTriple& response);

  const ShapingParameters& parameters() const { return parameters_; }
  bool locked() const { return locked_; }
  bool at_edge() const { return at_edge_; }
  float lock_angle() const { return lock_angle_; }
  float lock_offset() const { return lock_offset_; }

 private:
  void lock(float x, float y, float alpha, bool at_edge);

  ShapingParameters parameters_;
  bool locked_ = false;
  bool at_edge_ = false;
  float lock_angle_ = 0.0f;   // radians
  float lock_offset_ = 0.0f;  // sideways, in units of the full scale
};

}  // namespace veltrane::tracking::pipeline
