#pragma once
#include <optional>
#include <string>

namespace veltrane::platform {

// The full image path of the process that owns the foreground window, as the system's
// UTF-16 units (without a terminator, not checked for valid Unicode). Absent when
// there is no foreground window, its process cannot be found or opened for a limited
// query, or the query fails or gives an empty path. Nothing of it is cached.
std::optional<std::u16string> foreground_process_image();

}  // namespace veltrane::platform
