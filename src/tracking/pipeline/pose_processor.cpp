/*
 * Runs one folded pose through filtering, the calibration check, the recenter poll, centring, the
 * response curve and the shaper. Both return paths call end_frame, so the One-Euro filter is
 * primed after the first processed frame whether or not a centre was known. A calibration, when
 * loaded, supplies the centre and gains. Otherwise the automatic centre is used, with the
 * configured scales as gains.
 */
#include "tracking/pipeline/pose_processor.h"

namespace veltrane::tracking::pipeline {

PoseProcessor::PoseProcessor(const PoseSettings& settings, CalibrationWatch calibration, RecenterEvent recenter,
                             PoseInstant start)
    : scales_{settings.yaw_scale, settings.pitch_scale, settings.roll_scale},
      calibration_(std::move(calibration)),
      recenter_(std::move(recenter)),
      filters_(settings.spike_clamp, start),
      response_(settings.dead_zone),
      shaper_(settings.shaping) {}

ProcessedPose PoseProcessor::process(const PoseTriple& folded, PoseInstant now) {
  const PoseTriple filtered = filters_.filter(folded, now);
  calibration_.on_pose_frame();
  if (recenter_.take()) {
    // The calibration's centre, when there is one, stays; the automatic centre goes.
    filters_.restart_median();
    auto_center_.restart();
  }

  CentreAndGains centring;
  if (const auto& calibration = calibration_.calibration()) {
    centring = calibrated_centre_and_gains(*calibration, filtered);
  } else if (const auto centre = auto_center_.centre_for(filtered)) {
    centring = {*centre, scales_};
  } else {
    filters_.end_frame();
    return {PoseTriple{}, filtered};
  }

  const PoseTriple response = response_.apply(filtered, centring.centre, centring.gains);
  const PoseTriple output = shaper_.apply(response);
  const PoseTriple& c = centring.centre;
  filters_.end_frame();
  // Yaw and pitch are centre minus filtered and roll is filtered minus centre, the same signs the
  // response curve uses; for example, centre yaw 5 and filtered yaw 8 give a relative yaw of -3.
  return {output, {c.yaw - filtered.yaw, c.pitch - filtered.pitch, filtered.roll - c.roll}};
}

}  // namespace veltrane::tracking::pipeline
