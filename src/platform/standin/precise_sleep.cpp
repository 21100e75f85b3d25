/*
 * Sleeps with the standard thread sleep, which may overshoot the duration; the sleeper holds no
 * state.
 */
#include "platform/precise_sleep.h"

#include <thread>

namespace veltrane::platform {

PreciseSleeper::PreciseSleeper() = default;
PreciseSleeper::~PreciseSleeper() = default;

void PreciseSleeper::sleep(std::chrono::microseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace veltrane::platform
