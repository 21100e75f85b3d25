#pragma once
#include <span>

#include "main/command_line.h"
#include "main/dependencies.h"

namespace veltrane::main {

// The program: reads the arguments, loads the wink settings and runs exactly one mode.
// Gives the process's exit code; the caller ends the process with it, since threads
// of the headless mode may still run.
int run(std::span<const Argument> arguments, const Dependencies& dependencies);

}  // namespace veltrane::main
