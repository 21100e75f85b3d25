/*
 * Ends the process at once after releasing keys wink workers still hold.
 */
#include "main/process_exit.h"

#include "platform/process_entry.h"
#include "wink/key_output.h"

namespace veltrane::main {

void end_program(int code) {
  wink::release_all_held_keys();
  platform::end_process(code);
}

}  // namespace veltrane::main
