#pragma once
#include <expected>
#include <filesystem>
#include <string>

#include "platform/system_error.h"

namespace veltrane::platform {

// The whole file as UTF-8 text, read while other processes may be writing it. Fails
// with the system's error when the file cannot be opened or read, and with the
// system's error for text without a Unicode form when the bytes are not UTF-8.
std::expected<std::string, SystemError> read_text_file(const std::filesystem::path& path);

}  // namespace veltrane::platform
