// Hosts without Windows have no window shell: the native build runs the interface
// code in headless frames only.
#include "ui/shell/shell.h"

namespace veltrane::ui::shell {

std::expected<void, std::string> run_window(const std::string&, const WindowOptions&, const AppCreator&) {
  return std::unexpected(std::string("no window shell in this build"));
}

}  // namespace veltrane::ui::shell
