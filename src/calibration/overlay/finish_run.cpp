#include "calibration/overlay/finish_run.h"

#include <filesystem>

#include <fmt/format.h>

#include "calibration/calibration_file.h"
#include "log/log.h"
#include "platform/file_replace.h"
#include "platform/process_paths.h"

namespace veltrane::calibration::overlay {
namespace {

// Reports go beside the executable only: unlike calibration.json they have no use in
// whatever folder the process happened to start in.
void write_report(std::string_view name, std::string_view text) {
  const auto folder = platform::executable_folder();
  if (!folder) return;
  // Nothing the user could do about a failed report; the run's outcome stands.
  (void)platform::write_file_in_place(*folder / name, text);
}

void warn_rejected(std::string_view reason) { log::warn(log_target, "calibration rejected: {}", reason); }

}  // namespace

std::string sample_line(const CalibrationSample& sample) {
  return fmt::format("  {}: yaw={} pitch={} roll={}\n", dot_name(sample.dot), fixed_text(sample.yaw, 1),
                     fixed_text(sample.pitch, 1), fixed_text(sample.roll, 1));
}

std::string samples_report(std::span<const CalibrationSample> samples, const Calibration& calibration) {
  std::string text = "calibration samples (raw degrees):\n";
  for (const auto& sample : samples) text += sample_line(sample);
  text += fmt::format("result: center yaw={} pitch={}\n", fixed_text(calibration.center_yaw, 1),
                      fixed_text(calibration.center_pitch, 1));
  text += fmt::format("  gain yaw L/R={}/{} pitch up/down={}/{}\n", fixed_text(calibration.gain_yaw_left, 2),
                      fixed_text(calibration.gain_yaw_right, 2), fixed_text(calibration.gain_pitch_up, 2),
                      fixed_text(calibration.gain_pitch_down, 2));
  return text;
}

std::string debug_report(std::string_view reason, std::span<const CalibrationSample> samples) {
  std::string text = fmt::format("calibration rejected: {}\nsamples:\n", reason);
  for (const auto& sample : samples) text += sample_line(sample);
  return text;
}

std::expected<void, std::string> finish_run(std::span<const CalibrationSample> samples) {
  const auto result = compute_calibration(samples);
  if (result) {
    const auto saved = save_calibration(*result);
    // The samples are worth keeping even when the calibration itself could not be saved.
    write_report(samples_report_name, samples_report(samples, *result));
    if (saved) return {};
    // The tracker goes on with whatever file was there before: a run it will never see
    // is no complete one.
    std::string reason = fmt::format("Could not save calibration.json: {}", saved.error());
    warn_rejected(reason);
    return std::unexpected(std::move(reason));
  }
  std::string reason = calibration_error_text(result.error());
  warn_rejected(reason);
  write_report(debug_report_name, debug_report(reason, samples));
  return std::unexpected(std::move(reason));
}

}  // namespace veltrane::calibration::overlay
