// A second process for the recenter tests, opening the event by name as another
// program does:
//   recenter_peer set <event>    sets it (exit code 3 when there is no such event);
//   recenter_peer state <event>  prints "set" or "clear".
#include <chrono>
#include <cstring>

#include "platform/console.h"
#include "platform/named_event.h"

using veltrane::platform::NamedEvent;

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  auto event = NamedEvent::open_for_modify(argv[2]);
  if (std::strcmp(argv[1], "set") == 0) {
    if (!event) return 3;
    return event->set() ? 0 : 4;
  }
  if (std::strcmp(argv[1], "state") == 0) {
    // Waiting needs more than the right to modify: open it the way a tracker does.
    auto waitable = NamedEvent::create(argv[2], veltrane::platform::NameApi::Ansi);
    if (!waitable) return 5;
    veltrane::platform::write_stdout(waitable->is_set() ? "set" : "clear");
    return 0;
  }
  return 2;
}
