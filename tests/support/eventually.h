#pragma once
// Waiting in a test: every wait has a limit, a guard against a hang and never a timing
// assertion. The condition is polled until it holds or the limit has passed.
#include <chrono>
#include <thread>

namespace veltrane::testing {

// True once the condition holds; false when it still does not after the limit.
template <class Condition>
bool eventually(Condition&& condition, std::chrono::milliseconds limit,
                std::chrono::milliseconds poll = std::chrono::milliseconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(poll);
  }
  return true;
}

}  // namespace veltrane::testing
