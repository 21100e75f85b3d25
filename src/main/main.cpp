// veltrane.exe: the command-line modes, the main window and the calibration overlay start here.
#include "app/main_window.h"
#include "calibration/overlay/imgui/overlay_window.h"
#include "main/entry.h"
#include "main/process_exit.h"
#include "platform/process_entry.h"

int main() {
  veltrane::platform::use_binary_standard_streams();
  const auto arguments = veltrane::platform::process_arguments();
  veltrane::main::Dependencies dependencies;
  dependencies.main_window = [] { return veltrane::app::run_main_window(); };
  dependencies.calibration_window = veltrane::calibration::overlay::run_overlay_window;
  // Ended here, not by returning: the headless mode's threads may still be running and
  // must not see static objects destroyed under them.
  veltrane::main::end_program(veltrane::main::run(arguments, dependencies));
}
