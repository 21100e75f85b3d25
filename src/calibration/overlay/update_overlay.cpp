#include "calibration/overlay/update_overlay.h"

#include <cmath>

#include "calibration/overlay/finish_run.h"
#include "calibration/overlay/screens.h"

namespace veltrane::calibration::overlay {
namespace {

// Within the bound, and a number: a value that is no number would pass every "above
// the bound" test, be buffered and end up as null in calibration.json, which the
// tracker refuses while the overlay says the run was complete.
bool within_bound(float angle) { return std::fabs(angle) <= valid_pose_bound; }

bool still(const RawPose& pose, const RawPose& last) {
  return std::fabs(pose.yaw - last.yaw) < stillness_threshold &&
         std::fabs(pose.pitch - last.pitch) < stillness_threshold &&
         std::fabs(pose.roll - last.roll) < stillness_threshold;
}

void restart_run(CalibrationOverlay& overlay, Instant now) {
  overlay.dot_index = 0;
  overlay.samples.clear();
  overlay.recent.clear();
  overlay.steady_since.reset();
  overlay.dot_shown_at = now;
  overlay.failure.reset();
}

// A pose beyond the bound on any axis restarts the stillness wait; one within it is
// buffered once the dot has settled, and before that leaves the wait as it is.
void keep_pose(CalibrationOverlay& overlay, const RawPose& pose, bool settled, Instant now) {
  if (!within_bound(pose.yaw) || !within_bound(pose.pitch) || !within_bound(pose.roll)) {
    overlay.steady_since.reset();
  } else if (settled) {
    overlay.recent.push_back(pose);
    while (overlay.recent.size() > pose_buffer_length) overlay.recent.pop_front();
    if (overlay.last_pose && still(pose, *overlay.last_pose)) {
      if (!overlay.steady_since) overlay.steady_since = now;
    } else {
      overlay.steady_since.reset();
    }
  }
  overlay.last_pose = pose;
}

}  // namespace

void capture_dot(CalibrationOverlay& overlay, Dot dot, Instant now) {
  if (overlay.recent.empty()) return;
  float yaw = 0.0f;
  float pitch = 0.0f;
  float roll = 0.0f;
  for (const auto& pose : overlay.recent) {
    yaw += pose.yaw;
    pitch += pose.pitch;
    roll += pose.roll;
  }
  const auto count = static_cast<float>(overlay.recent.size());
  overlay.samples.push_back({yaw / count, pitch / count, roll / count, dot});
  overlay.recent.clear();
  overlay.steady_since.reset();
  ++overlay.dot_index;
  overlay.dot_shown_at = now;
  if (overlay.dot_index < dot_count) return;

  const auto outcome = finish_run(overlay.samples);
  if (outcome) {
    overlay.done = true;
    overlay.completed_at = now;
  } else {
    overlay.failure = outcome.error();
  }
}

void update_overlay(CalibrationOverlay& overlay, OverlayFrame& frame) {
  const Instant now = frame.clock.now();
  frame.window.repaint_after(redraw_interval);

  if (!overlay.placed) {
    if (const auto monitor = frame.monitor.size()) {
      frame.window.move_outer_position({0.0f, 0.0f});
      frame.window.set_inner_size(*monitor);
      overlay.placed = true;
    }
  }

  if (frame.input.key_pressed(Key::Escape)) {
    frame.window.close();
    return;
  }

  if (overlay.failure) {
    if (!frame.input.key_pressed(Key::Space)) {
      draw_rejected_screen(frame.painter, *overlay.failure);
      return;
    }
    restart_run(overlay, now);
  }

  if (overlay.done) {
    // Sent again every frame until the window has closed.
    if (overlay.completed_at && now - *overlay.completed_at > close_delay) frame.window.close();
    draw_complete_screen(frame.painter);
    return;
  }

  const std::optional<RawPose> pose = frame.raw_pose.read();
  const bool settled = now - overlay.dot_shown_at > settle_time;
  if (pose) keep_pose(overlay, *pose, settled, now);

  if (overlay.dot_index < dot_count) {
    const bool clicked = frame.input.primary_pressed() && settled;
    const bool held = overlay.steady_since && now - *overlay.steady_since > hold_still_time;
    if (clicked || held) capture_dot(overlay, static_cast<Dot>(overlay.dot_index), now);
  }

  draw_dot_screen(frame.painter, overlay, pose.has_value(), now);
}

}  // namespace veltrane::calibration::overlay
