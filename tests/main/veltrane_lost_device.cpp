// veltrane.exe whose window is told at its tenth Present that the GPU device was lost
// (the real calls are made all the same): the same entry point and modes. With
// VELTRANE_LOST_DEVICE "refused" no device can be made again. It says on standard
// error when the device was made again and when the new device has drawn five frames.
#include <windows.h>

#include <string>

#include "app/main_window.h"
#include "calibration/overlay/imgui/overlay_window.h"
#include "main/entry.h"
#include "main/process_exit.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/process_entry.h"
#include "ui/shell/win32/renderer_hooks.h"

namespace {

constexpr int lost_at_present = 10;
int devices = 0;
int presents = 0;

}  // namespace

int main() {
  veltrane::platform::use_binary_standard_streams();
  const auto arguments = veltrane::platform::process_arguments();
  const bool refused = veltrane::platform::environment_variable("VELTRANE_LOST_DEVICE").value_or("") == "refused";

  // Never destroyed: the window reads the hooks until the process ends.
  auto* hooks = new veltrane::ui::shell::RendererHooks();
  hooks->create_device = [refused](HRESULT result) {
    if (devices >= 1 && refused) return DXGI_ERROR_DEVICE_REMOVED;
    if (SUCCEEDED(result) && ++devices == 2) veltrane::platform::write_stderr("device made again\n");
    return result;
  };
  hooks->present = [](HRESULT result) {
    ++presents;
    if (presents == lost_at_present) return DXGI_ERROR_DEVICE_REMOVED;
    if (presents == lost_at_present + 5) veltrane::platform::write_stderr("drawn on the new device\n");
    return result;
  };
  veltrane::ui::shell::set_renderer_hooks_for_testing(hooks);

  veltrane::main::Dependencies dependencies;
  dependencies.main_window = [] { return veltrane::app::run_main_window(); };
  dependencies.calibration_window = veltrane::calibration::overlay::run_overlay_window;
  veltrane::main::end_program(veltrane::main::run(arguments, dependencies));
}
