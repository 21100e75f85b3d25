// Key events of a host without Windows: recorded in order, for the tests to read.
#include "platform/keyboard_input.h"

#include <mutex>

#include "platform/standin/input_testing.h"

namespace veltrane::platform {
namespace {

struct Recorded {
  std::mutex mutex;
  std::vector<KeyboardEvent> events;
};

// Never destroyed: a worker thread may still send when the process ends.
Recorded& recorded() {
  static auto* state = new Recorded();
  return *state;
}

}  // namespace

void send_keyboard_event(const KeyboardEvent& event) {
  std::lock_guard lock(recorded().mutex);
  recorded().events.push_back(event);
}

std::vector<KeyboardEvent> standin::recorded_keyboard_events() {
  std::lock_guard lock(recorded().mutex);
  return recorded().events;
}

void standin::clear_recorded_keyboard_events() {
  std::lock_guard lock(recorded().mutex);
  recorded().events.clear();
}

}  // namespace veltrane::platform
