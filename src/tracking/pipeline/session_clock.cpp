/*
 * Supplies the process-wide monotonic clock: a stateless SessionClock that returns PoseClock's
 * current instant, built once on first use.
 */
#include "tracking/pipeline/session_clock.h"

namespace veltrane::tracking::pipeline {
namespace {

class SteadySessionClock final : public SessionClock {
 public:
  PoseInstant now() override { return PoseClock::now(); }
};

}  // namespace

SessionClock& steady_session_clock() {
  static SteadySessionClock clock;
  return clock;
}

}  // namespace veltrane::tracking::pipeline
