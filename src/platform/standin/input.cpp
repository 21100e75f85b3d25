// The keyboard, the mouse and the foreground window of a host without Windows: key
// events are recorded, the button and the foreground image are what a test set.
#include <atomic>
#include <mutex>

#include "platform/foreground_process.h"
#include "platform/keyboard_input.h"
#include "platform/mouse_buttons.h"
#include "platform/standin/input_testing.h"

namespace veltrane::platform {
namespace {

struct Input {
  std::mutex mutex;
  std::vector<KeyboardEvent> events;
  std::optional<std::u16string> foreground;
  std::atomic<std::uint16_t> right_button{0};
};

// Never destroyed: a worker thread may still send when the process ends.
Input& input() {
  static auto* state = new Input();
  return *state;
}

}  // namespace

void send_keyboard_event(const KeyboardEvent& event) {
  std::lock_guard lock(input().mutex);
  input().events.push_back(event);
}

std::uint16_t right_button_async_state() { return input().right_button.load(); }

std::optional<std::u16string> foreground_process_image() {
  std::lock_guard lock(input().mutex);
  return input().foreground;
}

std::vector<KeyboardEvent> standin::recorded_keyboard_events() {
  std::lock_guard lock(input().mutex);
  return input().events;
}

void standin::clear_recorded_keyboard_events() {
  std::lock_guard lock(input().mutex);
  input().events.clear();
}

void standin::set_right_button_state(std::uint16_t state) { input().right_button.store(state); }

void standin::set_foreground_process_image(std::optional<std::u16string> image) {
  std::lock_guard lock(input().mutex);
  input().foreground = std::move(image);
}

}  // namespace veltrane::platform
