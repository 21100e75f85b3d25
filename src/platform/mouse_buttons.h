#pragma once
#include <cstdint>

namespace veltrane::platform {

// The right mouse button's state word as the system reports it at this moment (bit 15:
// down now); 0 when it cannot be read.
std::uint16_t right_button_async_state();

}  // namespace veltrane::platform
