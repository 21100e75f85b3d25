#include "platform/hotkey.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/standin/testing.h"

namespace veltrane::platform {
namespace {

// Hot keys of the process: who registered which key, and the presses each thread has
// not taken yet. Modifiers are accepted and not compared: a press names only its key.
struct HotKeys {
  std::mutex mutex;
  std::condition_variable pressed;
  std::map<std::uint32_t, std::thread::id> owners;
  std::map<std::thread::id, int> pending;
};

HotKeys& hotkeys() {
  static auto* table = new HotKeys();
  return *table;
}

}  // namespace

bool register_thread_hotkey(int, std::uint32_t, std::uint32_t virtual_key) {
  auto& table = hotkeys();
  std::lock_guard lock(table.mutex);
  return table.owners.try_emplace(virtual_key, std::this_thread::get_id()).second;
}

bool wait_for_hotkey_message() {
  auto& table = hotkeys();
  std::unique_lock lock(table.mutex);
  int& pending = table.pending[std::this_thread::get_id()];
  table.pressed.wait(lock, [&] { return pending > 0; });
  --pending;
  return true;
}

void standin::press_hotkey(std::uint32_t virtual_key) {
  auto& table = hotkeys();
  {
    std::lock_guard lock(table.mutex);
    const auto owner = table.owners.find(virtual_key);
    if (owner == table.owners.end()) return;
    ++table.pending[owner->second];
  }
  table.pressed.notify_all();
}

}  // namespace veltrane::platform
