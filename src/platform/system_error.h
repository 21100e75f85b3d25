#pragma once
#include <cstdint>
#include <string>

namespace veltrane::platform {

// A failed system call: the system's error code and its own text for it,
// without the trailing line end the system adds.
struct SystemError {
  std::uint32_t code = 0;
  std::string message;
};

// The last error of the calling thread, with the system's text.
SystemError last_system_error();
// The system's text for an error code.
std::string system_message(std::uint32_t code);

}  // namespace veltrane::platform
