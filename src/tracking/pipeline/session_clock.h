#pragma once
// Where a tracking session reads the time: its time steps and its frame rate come from
// a monotonic clock. The product reads the steady clock; a test drives its own.
#include "tracking/pipeline/pose_filters.h"

namespace veltrane::tracking::pipeline {

class SessionClock {
 public:
  virtual ~SessionClock() = default;
  virtual PoseInstant now() = 0;
};

// The steady clock of the process. Shared by every session; holds no state.
SessionClock& steady_session_clock();

}  // namespace veltrane::tracking::pipeline
