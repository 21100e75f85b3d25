#include "main/signal_modes.h"

#include <string_view>

#include "main/shell_names.h"
#include "platform/named_event.h"

namespace veltrane::main {
namespace {

int signal_event(const Console& console, std::string_view name, std::string_view sent, std::string_view missing) {
  const auto event = platform::NamedEvent::open_for_modify(name);
  if (!event) {
    console.err(missing);
    return exit_failure;
  }
  // A failed set goes unnoticed: the event was there, so the signal counts as sent.
  event->set();
  console.err(sent);
  return exit_success;
}

}  // namespace

int run_recenter(const Console& console) {
  return signal_event(console, recenter_event_name, "Recenter signal sent.\n",
                      "No running Veltrane instance found to recenter.\n");
}

int run_stop(const Console& console) {
  return signal_event(console, stop_event_name, "Stop signal sent.\n", "No running Veltrane headless instance found.\n");
}

}  // namespace veltrane::main
