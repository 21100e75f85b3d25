#pragma once
// The end of a calibration run after its sixth capture: the accepted calibration is
// saved with a samples report beside it; a rejected one leaves a debug report, and one
// that could not be saved counts as rejected.
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "calibration/calibration_run.h"

namespace veltrane::calibration::overlay {

inline constexpr std::string_view log_target = "veltrane::calibration::overlay";
inline constexpr std::string_view samples_report_name = "calibration_samples.txt";
inline constexpr std::string_view debug_report_name = "calibration_debug.txt";

// "  TopLeft: yaw=-20.1 pitch=8.0 roll=1.0\n"
std::string sample_line(const CalibrationSample& sample);
// The header line, one line per sample in list order, then the centre and the side gains.
std::string samples_report(std::span<const CalibrationSample> samples, const Calibration& calibration);
// The reason, "samples:", then one line per sample.
std::string debug_report(std::string_view reason, std::span<const CalibrationSample> samples);

// Computes the calibration. Accepted: writes "calibration.json", then the samples
// report. Rejected: warns, writes the debug report and gives the text the user reads.
// When "calibration.json" cannot be written the run is rejected all the same, after the
// samples report and with the warning but without a debug report, and the text names the
// system's reason. A report is written only into the executable's own folder, when it is
// known; a failed report changes nothing.
std::expected<void, std::string> finish_run(std::span<const CalibrationSample> samples);

}  // namespace veltrane::calibration::overlay
