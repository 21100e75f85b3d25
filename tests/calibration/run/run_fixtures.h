#pragma once
// Calibration runs for the tests: six looks in dot order, the worked example run with
// the files it leaves, and the warnings emitted while a test runs.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/calibration_run.h"
#include "log/log.h"

namespace veltrane::calibration::test_runs {

struct Look {
  float yaw;
  float pitch;
};

// One sample per dot in capture order, roll 0.
inline std::vector<CalibrationSample> looks(Look center, Look top_left, Look bottom_left, Look center_mid,
                                            Look top_right, Look bottom_right) {
  const Look all[] = {center, top_left, bottom_left, center_mid, top_right, bottom_right};
  std::vector<CalibrationSample> samples;
  for (std::size_t i = 0; i < dot_count; ++i) samples.push_back({all[i].yaw, all[i].pitch, 0.0f, static_cast<Dot>(i)});
  return samples;
}

inline std::vector<CalibrationSample> example_samples() {
  return {{1.2f, -3.4f, 0.5f, Dot::Center},     {-20.1f, 8.0f, 1.0f, Dot::TopLeft},
          {-19.8f, -14.2f, 0.7f, Dot::BottomLeft}, {0.8f, -3.0f, 0.4f, Dot::CenterMid},
          {22.3f, 7.6f, -0.2f, Dot::TopRight},  {21.9f, -13.9f, -0.1f, Dot::BottomRight}};
}

inline constexpr std::string_view example_calibration_text =
    "{\n"
    "  \"center_yaw\": 1.0,\n"
    "  \"center_pitch\": -3.2,\n"
    "  \"center_roll\": 0.45,\n"
    "  \"gain_yaw\": 3.804994,\n"
    "  \"gain_pitch\": 4.1189933,\n"
    "  \"gain_roll\": 1.0,\n"
    "  \"gain_yaw_left\": 3.8186157,\n"
    "  \"gain_yaw_right\": 3.7914696,\n"
    "  \"gain_pitch_up\": 4.090909,\n"
    "  \"gain_pitch_down\": 4.1474657,\n"
    "  \"pitch_top_rel\": 11.0,\n"
    "  \"yaw_left_rel\": -20.95\n"
    "}";

inline constexpr std::string_view example_samples_report =
    "calibration samples (raw degrees):\n"
    "  Center: yaw=1.2 pitch=-3.4 roll=0.5\n"
    "  TopLeft: yaw=-20.1 pitch=8.0 roll=1.0\n"
    "  BottomLeft: yaw=-19.8 pitch=-14.2 roll=0.7\n"
    "  CenterMid: yaw=0.8 pitch=-3.0 roll=0.4\n"
    "  TopRight: yaw=22.3 pitch=7.6 roll=-0.2\n"
    "  BottomRight: yaw=21.9 pitch=-13.9 roll=-0.1\n"
    "result: center yaw=1.0 pitch=-3.2\n"
    "  gain yaw L/R=3.82/3.79 pitch up/down=4.09/4.15\n";

// From now on every warning lands in the list as "target: message". The log keeps
// its last destination, so each call starts a new, empty list.
inline std::shared_ptr<std::vector<std::string>> capture_warnings() {
  auto lines = std::make_shared<std::vector<std::string>>();
  log::Destination destination;
  destination.stderr_sink = [lines](std::string_view line) {
    constexpr std::string_view level = " WARN ";
    const auto at = line.find(level);
    if (at == std::string_view::npos) return;
    line.remove_prefix(at + level.size());
    if (line.ends_with('\n')) line.remove_suffix(1);
    lines->emplace_back(line);
  };
  log::install(std::move(destination));
  return lines;
}

}  // namespace veltrane::calibration::test_runs
