#pragma once
#include <chrono>

namespace veltrane::platform {

// A pause of a few milliseconds that the system does not stretch to its timer tick.
// Windows' default tick is 15.6 ms, so a plain Sleep(8) would wait a whole tick and
// halve the rate of a loop that pauses 8 ms. The sleeper is made and used by one thread.
class PreciseSleeper {
 public:
  enum class Method {
    HighResolutionTimer,    // a waitable timer created with CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
    RaisedTimerResolution,  // Sleep, with timeBeginPeriod(1) held for the sleeper's life
    ThreadSleep,            // the thread library's sleep (already precise where it is used)
  };

  PreciseSleeper();
  ~PreciseSleeper();
  PreciseSleeper(const PreciseSleeper&) = delete;
  PreciseSleeper& operator=(const PreciseSleeper&) = delete;

  void sleep(std::chrono::microseconds duration);
  Method method() const { return method_; }

 private:
  void* timer_ = nullptr;
  Method method_ = Method::ThreadSleep;
};

}  // namespace veltrane::platform
