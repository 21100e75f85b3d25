#pragma once
// Centring: where the user's neutral head position lies and how strongly each axis is
// amplified, from the calibration file when one is loaded, else from an automatic
// centre taken after a warm-up from a still stretch of poses. Also the watch on
// "calibration.json" and the named recenter event.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "calibration/calibration_file.h"
#include "platform/named_event.h"
#include "tracking/pipeline/pose_triple.h"

namespace veltrane::tracking::pipeline {

// Set by `--recenter` and the F9 hot key; every running tracker holds it open.
inline constexpr std::string_view recenter_event_name = "Global\\Veltrane_Recenter";

// A session's handle of the recenter event; closed when the session lets go of it.
class RecenterEvent {
 public:
  // Creates the manual-reset event (initially not set) by its ANSI name, or opens the
  // existing one with its current state. When that fails the session never recentres.
  static RecenterEvent create();
  // No event: never signals.
  RecenterEvent() = default;
  explicit RecenterEvent(platform::NamedEvent event) : event_(std::move(event)) {}

  // Tests the event without waiting; when it is set, resets it, so that only the first
  // tracker to look recentres, and reports true.
  bool take();
  bool exists() const { return event_.has_value(); }

 private:
  std::optional<platform::NamedEvent> event_;
};

// The calibration in force and the watch on its file: every 30th pose frame the file's
// last-write stamp is compared with the one seen at the last load, and the file is
// loaded again when it appeared, vanished or changed.
class CalibrationWatch {
 public:
  static constexpr unsigned check_interval = 30;  // pose frames

  // The session's set-up: loads the file at calibration_path(), then notes its stamp.
  static CalibrationWatch open();
  static CalibrationWatch open(std::filesystem::path path);

  // Called on every pose frame, before the centre is chosen, so a reload takes effect
  // in the same frame.
  void on_pose_frame();

  const std::optional<calibration::Calibration>& calibration() const { return loaded_calibration_; }
  const std::optional<std::uint64_t>& write_stamp() const { return calibration_write_time_; }

 private:
  explicit CalibrationWatch(std::filesystem::path path) : path_(std::move(path)) {}
  void reload() { loaded_calibration_ = calibration::read_calibration_file(path_); }

  std::filesystem::path path_;
  std::optional<calibration::Calibration> loaded_calibration_;
  std::optional<std::uint64_t> calibration_write_time_;
  unsigned calibration_check_count_ = 0;
};

// What the response curve needs of a frame with a centre.
struct CentreAndGains {
  PoseTriple centre;
  PoseTriple gains;
  bool operator==(const CentreAndGains&) const = default;
};

// The calibration's centre and gains for the filtered pose: the side gains by the sign
// of the deflection (0 counts as positive), the symmetric gain when the sides cannot
// be told apart or the side has no gain of its own.
CentreAndGains calibrated_centre_and_gains(const calibration::Calibration& calibration, const PoseTriple& filtered);

// The automatic centre: a warm-up, then the mean of 18 consecutive still poses. Every
// frame until the centre is in force gives zero output.
class AutoCenter {
 public:
  static constexpr std::uint32_t warmup_frame_count = 120;
  static constexpr float stillness_limit = 0.8f;  // degrees between consecutive poses
  static constexpr std::size_t still_pose_count = 18;

  // The centre in force, or nothing for a zero-output frame (which counts a warm-up
  // frame or runs the stillness search on the filtered pose).
  std::optional<PoseTriple> centre_for(const PoseTriple& filtered);
  // A recenter: the centre is discarded and the warm-up starts again from 0.
  void restart();

  bool centered() const { return centered_; }
  std::uint32_t warmup_frames() const { return warmup_frames_; }
  std::size_t still_pose_total() const { return still_count_; }
  const std::optional<PoseTriple>& previous_pose() const { return previous_pose_; }

 private:
  void search(const PoseTriple& filtered);

  std::uint32_t warmup_frames_ = 0;
  bool centered_ = false;
  PoseTriple auto_center_{};
  std::array<PoseTriple, still_pose_count> still_poses_{};
  std::size_t still_count_ = 0;
  std::optional<PoseTriple> previous_pose_;
};

}  // namespace veltrane::tracking::pipeline
