#include "platform/precise_sleep.h"

#include <windows.h>
#include <timeapi.h>

namespace veltrane::platform {
namespace {

// Missing from mingw-w64's headers; Windows 10 1803 and later accept it.
constexpr DWORD create_waitable_timer_high_resolution = 0x00000002;
// The timer resolution held while the waitable timer is unavailable.
constexpr UINT raised_resolution_ms = 1;

}  // namespace

PreciseSleeper::PreciseSleeper() {
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, create_waitable_timer_high_resolution,
                                  SYNCHRONIZE | TIMER_MODIFY_STATE);
  if (timer_ != nullptr) {
    method_ = Method::HighResolutionTimer;
  } else if (timeBeginPeriod(raised_resolution_ms) == TIMERR_NOERROR) {
    method_ = Method::RaisedTimerResolution;
  } else {
    method_ = Method::ThreadSleep;
  }
}

PreciseSleeper::~PreciseSleeper() {
  if (timer_ != nullptr) CloseHandle(timer_);
  if (method_ == Method::RaisedTimerResolution) timeEndPeriod(raised_resolution_ms);
}

void PreciseSleeper::sleep(std::chrono::microseconds duration) {
  if (timer_ != nullptr) {
    // A negative due time is relative, in units of 100 ns.
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>(duration.count()) * 10;
    if (SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE) &&
        WaitForSingleObject(timer_, INFINITE) == WAIT_OBJECT_0) {
      return;
    }
  }
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(duration);
  Sleep(static_cast<DWORD>(ms.count()));
}

}  // namespace veltrane::platform
