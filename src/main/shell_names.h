#pragma once
// The names and codes by which the shell meets its callers and its other instances.
#include <string_view>

#include "tracking/pipeline/centring.h"

namespace veltrane::main {

inline constexpr std::string_view log_target = "veltrane";

inline constexpr int exit_success = 0;
inline constexpr int exit_failure = 1;

// Manual-reset events: the headless tracker waits on the first; every tracking session
// holds the second and recentres when it finds it set.
inline constexpr std::string_view stop_event_name = "Global\\Veltrane_Stop";
using tracking::pipeline::recenter_event_name;

// Held by the main window for its whole life: a second one finds it and leaves.
inline constexpr std::string_view single_instance_name = "Global\\Veltrane_SingleInstance";

}  // namespace veltrane::main
