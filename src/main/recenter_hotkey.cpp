#include "main/recenter_hotkey.h"

#include <cstdint>

#include "log/log.h"
#include "main/shell_names.h"
#include "platform/hotkey.h"
#include "platform/named_event.h"

namespace veltrane::main {
namespace {

constexpr int recenter_hotkey_id = 1;
constexpr std::uint32_t virtual_key_f9 = 0x78;

}  // namespace

void recenter_hotkey_loop() {
  if (!platform::register_thread_hotkey(recenter_hotkey_id, platform::hotkey_no_repeat, virtual_key_f9)) {
    log::warn(log_target, "could not register F9 recenter hotkey (already in use?)");
    return;
  }
  while (platform::wait_for_hotkey_message()) {
    // The event exists only while a session holds it: before the tracker has loaded
    // its models and opened its camera, a press does nothing.
    if (auto event = platform::NamedEvent::open_for_modify(recenter_event_name)) event->set();
  }
}

}  // namespace veltrane::main
