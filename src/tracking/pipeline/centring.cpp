/*
 * Supplies each frame's centre and gains. The recenter event is polled and cleared. The
 * calibration file is re-read whenever its write stamp changes. Calibrated gains are chosen by the
 * side of the deflection. Without a calibration, AutoCenter waits out a warm-up and then averages
 * a still stretch of poses; restart makes it begin again.
 */
#include "tracking/pipeline/centring.h"

#include <chrono>
#include <cmath>

#include "platform/file_stamp.h"

namespace veltrane::tracking::pipeline {
namespace {

// sign(0) is +1: a pose exactly at the centre counts as the positive side.
bool same_side(float a, float b) { return (a >= 0.0f) == (b >= 0.0f); }

// The gain of one side: `toward` is the gain on the side that `side_rel` points to.
float side_gain(float deflection, float side_rel, float toward, float away, float symmetric) {
  // A side reference of 0 cannot tell the sides apart, so the symmetric gain applies.
  if (side_rel == 0.0f) return symmetric;
  const float candidate = same_side(deflection, side_rel) ? toward : away;
  // A side gain of 0 or below, or NaN, counts as no gain of its own.
  return candidate > 0.0f ? candidate : symmetric;
}

// The test is strictly greater, so a change of exactly 0.8 degrees still counts as still.
bool moved(float now, float before) { return std::fabs(now - before) > AutoCenter::stillness_limit; }

}  // namespace

RecenterEvent RecenterEvent::create() {
  auto event = platform::NamedEvent::create(recenter_event_name, platform::NameApi::Ansi);
  if (!event) return RecenterEvent();
  return RecenterEvent(std::move(*event));
}

bool RecenterEvent::take() {
  if (!event_ || event_->wait(std::chrono::milliseconds(0)) != platform::NamedEvent::WaitResult::Signalled) {
    return false;
  }
  event_->reset();
  return true;
}

CalibrationWatch CalibrationWatch::open() { return open(calibration::calibration_path()); }

CalibrationWatch CalibrationWatch::open(std::filesystem::path path) {
  CalibrationWatch watch(std::move(path));
  watch.reload();
  watch.calibration_write_time_ = platform::last_write_stamp(watch.path_);
  return watch;
}

void CalibrationWatch::on_pose_frame() {
  // With check_interval 30, the stamp is read on frames 30, 60, 90 and so on.
  if (++calibration_check_count_ < check_interval) return;
  calibration_check_count_ = 0;
  const auto stamp = platform::last_write_stamp(path_);
  if (!stamp) {
    // Gone or inaccessible: drop what was loaded, once.
    if (calibration_write_time_) {
      calibration_write_time_.reset();
      reload();
    }
    return;
  }
  // A file that reappears after vanishing has no stored stamp, so it differs and reloads.
  if (calibration_write_time_ == stamp) return;
  reload();
  calibration_write_time_ = stamp;
}

CentreAndGains calibrated_centre_and_gains(const calibration::Calibration& c, const PoseTriple& filtered) {
  CentreAndGains result;
  result.centre = {c.center_yaw, c.center_pitch, c.center_roll};
  result.gains.yaw =
      side_gain(filtered.yaw - c.center_yaw, c.yaw_left_rel, c.gain_yaw_left, c.gain_yaw_right, c.gain_yaw);
  result.gains.pitch =
      side_gain(filtered.pitch - c.center_pitch, c.pitch_top_rel, c.gain_pitch_up, c.gain_pitch_down, c.gain_pitch);
  result.gains.roll = c.gain_roll;
  return result;
}

std::optional<PoseTriple> AutoCenter::centre_for(const PoseTriple& filtered) {
  if (centered_) return auto_center_;
  if (warmup_frames_ < warmup_frame_count) {
    ++warmup_frames_;
  } else {
    search(filtered);
  }
  // Only zero-output frames refresh it, so the search compares consecutive zero frames.
  previous_pose_ = filtered;
  return std::nullopt;
}

void AutoCenter::search(const PoseTriple& p) {
  if (previous_pose_ &&
      (moved(p.yaw, previous_pose_->yaw) || moved(p.pitch, previous_pose_->pitch) || moved(p.roll, previous_pose_->roll))) {
    // This pose is not kept: the next still stretch starts with the frame after it.
    still_count_ = 0;
    return;
  }
  // Here still_count_ is below 18, because it is reset both on movement and once the mean is
  // taken.
  still_poses_[still_count_++] = p;
  if (still_count_ < still_pose_count) return;
  PoseTriple sum = still_poses_[0];
  for (std::size_t i = 1; i < still_pose_count; ++i) {
    sum.yaw = sum.yaw + still_poses_[i].yaw;
    sum.pitch = sum.pitch + still_poses_[i].pitch;
    sum.roll = sum.roll + still_poses_[i].roll;
  }
  const auto count = static_cast<float>(still_pose_count);
  auto_center_ = {sum.yaw / count, sum.pitch / count, sum.roll / count};
  still_count_ = 0;
  centered_ = true;
}

void AutoCenter::restart() {
  still_count_ = 0;
  warmup_frames_ = 0;
  // previous_pose_ is left as it is; warm-up frames refresh it before the search resumes.
  centered_ = false;
}

}  // namespace veltrane::tracking::pipeline
