#pragma once
// What an executable's entry point needs from the system before and after its work.
#include <optional>
#include <string>
#include <vector>

namespace veltrane::platform {

// The process's arguments, its own path first, from the wide command line. Each is
// converted strictly to UTF-8: an argument that is not valid Unicode is absent, so it
// can equal no text, rather than being turned into a look-alike.
std::vector<std::optional<std::string>> process_arguments();

// Puts the C runtime's standard output and error, when the process has them, in
// binary mode, so that a line feed written through them stays one byte.
void use_binary_standard_streams();

// Flushes the C runtime's streams and ends the process with the code at once. Other
// threads are stopped where they are and no static object is destroyed under them.
[[noreturn]] void end_process(int code);

}  // namespace veltrane::platform
