#pragma once
// Everything a tracking session does with the folded head angles of one pose frame:
// the filter chain, the calibration check and the recenter poll, the centre and gains,
// the response curve and the channel shaper. The session builds one at its set-up and
// calls process() once per pose frame; frames without a face never reach it.
#include "tracking/pipeline/centring.h"
#include "tracking/pipeline/channel_shaping.h"
#include "tracking/pipeline/pose_filters.h"
#include "tracking/pipeline/pose_triple.h"
#include "tracking/pipeline/response_curve.h"

namespace veltrane::tracking::pipeline {

// The session parameters the pose stages use.
struct PoseSettings {
  float yaw_scale = 0.0f;  // the gains while no calibration is loaded
  float pitch_scale = 0.0f;
  float roll_scale = 0.0f;
  float dead_zone = 0.0f;  // degrees, half-width
  bool spike_clamp = true;
  ChannelShaping shaping;
};

// One pose frame's result: the output angles (for the target pose and the snapshot)
// and the angles relative to the centre (the snapshot's first three). While no centre
// is known the output is zero and the relative angles are the filtered angles.
struct ProcessedPose {
  PoseTriple output;
  PoseTriple relative;
  bool operator==(const ProcessedPose&) const = default;
};

class PoseProcessor {
 public:
  // `calibration` was opened at the session's set-up (CalibrationWatch::open), the
  // recenter event created (RecenterEvent::create); `start` is the set-up instant from
  // which the first frame's time step is measured.
  PoseProcessor(const PoseSettings& settings, CalibrationWatch calibration, RecenterEvent recenter, PoseInstant start);

  // The folded pose of one pose frame, whose filter step runs at `now`.
  ProcessedPose process(const PoseTriple& folded, PoseInstant now);

  const PoseFilterChain& filters() const { return filters_; }
  const CalibrationWatch& calibration() const { return calibration_; }
  const AutoCenter& auto_center() const { return auto_center_; }
  const ChannelShaper& shaper() const { return shaper_; }

 private:
  PoseTriple scales_;
  CalibrationWatch calibration_;
  RecenterEvent recenter_;
  AutoCenter auto_center_;
  PoseFilterChain filters_;
  ResponseCurve response_;
  ChannelShaper shaper_;
};

}  // namespace veltrane::tracking::pipeline
