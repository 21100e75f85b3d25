#include "wink/key_output.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <ranges>

namespace veltrane::wink {
namespace {

// Every worker's keys, in one record under one lock that is also held while their
// events go out, so that the end of the process cannot slip between a key-down and
// its entry.
struct HeldKeys {
  std::mutex mutex;
  std::vector<std::uint16_t> keys;
  bool closed = false;
};

// Never destroyed: workers may still send when the process ends.
HeldKeys& held() {
  static auto* record = new HeldKeys();
  return *record;
}

void send(std::uint16_t scan_code, bool key_up) { platform::send_keyboard_event(scan_code_event(scan_code, key_up)); }

}  // namespace

platform::KeyboardEvent scan_code_event(std::uint16_t scan_code, bool key_up) {
  return platform::KeyboardEvent{
      .virtual_key = 0,
      .scan_code = scan_code,
      .flags = key_up ? keyeventf_scancode | keyeventf_keyup : keyeventf_scancode,
      .time = 0,
      .extra_info = 0,
  };
}

void press_keys(std::span<const std::uint16_t> scan_codes) {
  HeldKeys& record = held();
  std::lock_guard lock(record.mutex);
  if (record.closed) return;
  for (const std::uint16_t code : scan_codes) {
    send(code, false);
    record.keys.push_back(code);
  }
}

void release_keys(std::span<const std::uint16_t> scan_codes) {
  HeldKeys& record = held();
  std::lock_guard lock(record.mutex);
  for (const std::uint16_t code : scan_codes | std::views::reverse) {
    send(code, true);
    // The latest entry of the code: another worker may hold the same key.
    const auto entry = std::find(record.keys.rbegin(), record.keys.rend(), code);
    if (entry != record.keys.rend()) record.keys.erase(std::next(entry).base());
  }
}

void release_all_held_keys() {
  HeldKeys& record = held();
  std::lock_guard lock(record.mutex);
  record.closed = true;
  for (const std::uint16_t code : record.keys | std::views::reverse) send(code, true);
  record.keys.clear();
}

std::vector<std::uint16_t> held_keys() {
  HeldKeys& record = held();
  std::lock_guard lock(record.mutex);
  return record.keys;
}

void reset_held_keys_for_testing() {
  HeldKeys& record = held();
  std::lock_guard lock(record.mutex);
  record.keys.clear();
  record.closed = false;
}

}  // namespace veltrane::wink
