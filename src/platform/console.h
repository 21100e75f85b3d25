#pragma once
#include <string_view>

namespace veltrane::platform {

// Writes the bytes to the process's standard output or standard error in one call,
// exactly as given (a line feed stays a single line feed). Returns false when the
// stream does not exist or the write fails; nothing else happens then.
bool write_stdout(std::string_view bytes);
bool write_stderr(std::string_view bytes);

}  // namespace veltrane::platform
