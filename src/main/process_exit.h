#pragma once

namespace veltrane::main {

// How the program ends, on every path out of the entry point: the keys that wink
// workers still hold go up (the last pressed first, and no key goes down afterwards),
// then the process ends with the code at once. No thread is joined: threads still
// running are stopped where they are, and a key held by one would otherwise stay
// down in the system.
[[noreturn]] void end_program(int code);

}  // namespace veltrane::main
