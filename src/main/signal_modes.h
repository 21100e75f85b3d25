#pragma once
#include "main/dependencies.h"

namespace veltrane::main {

// `--recenter` and `--stop`: set the named event of the running instances and say so,
// or say that none runs (exit 1). They never wait for the receiver.
int run_recenter(const Console& console);
int run_stop(const Console& console);

}  // namespace veltrane::main
