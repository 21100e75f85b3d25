#pragma once
// What the calibration overlay knows between frames: the run so far, the poses
// buffered for the current dot and the times that decide when it is captured.
#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "calibration/calibration_run.h"
#include "tracking/records/raw_pose_layout.h"

namespace veltrane::calibration::overlay {

using OverlayClock = std::chrono::steady_clock;
using Instant = OverlayClock::time_point;
using tracking::pipeline::RawPose;

// A click is taken only this long after its dot appeared, once the eyes have got there.
inline constexpr std::chrono::milliseconds settle_time{400};
// Holding still this long captures the dot without a click.
inline constexpr std::chrono::milliseconds hold_still_time{1400};
// The most a still head moves between two frames, per axis (degrees).
inline constexpr float stillness_threshold = 2.5f;
// A raw angle beyond this (degrees) is no look at the screen.
inline constexpr float valid_pose_bound = 90.0f;
// The dot's sample is the mean of at most this many of its last poses.
inline constexpr std::size_t pose_buffer_length = 12;
// How long "Calibration complete" stays before the window closes itself.
inline constexpr std::chrono::milliseconds close_delay{1600};
// The overlay redraws on its own at about 60 frames a second.
inline constexpr std::chrono::milliseconds redraw_interval{16};

struct CalibrationOverlay {
  explicit CalibrationOverlay(Instant created) : dot_shown_at(created) { samples.reserve(dot_count); }

  std::vector<CalibrationSample> samples;  // this run's captures, in order
  std::deque<RawPose> recent;              // the current dot's poses, oldest first
  std::optional<std::string> failure;      // the rejection text while it is shown
  std::optional<RawPose> last_pose;
  Instant dot_shown_at;
  std::optional<Instant> steady_since;
  std::optional<Instant> completed_at;
  std::size_t dot_index = 0;  // dots captured; the current dot while below six
  bool done = false;          // the run was accepted
  bool placed = false;        // the window covers its monitor
};

}  // namespace veltrane::calibration::overlay
