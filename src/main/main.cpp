// veltrane.exe: the command-line modes and the main window start here.
#include "main/entry.h"
#include "main/process_exit.h"
#include "platform/process_entry.h"

int main() {
  veltrane::platform::use_binary_standard_streams();
  const auto arguments = veltrane::platform::process_arguments();
  const veltrane::main::Dependencies dependencies;
  // Ended here, not by returning: the headless mode's threads may still be running and
  // must not see static objects destroyed under them.
  veltrane::main::end_program(veltrane::main::run(arguments, dependencies));
}
