#pragma once
#include <filesystem>
#include <string>

namespace veltrane::platform {

// A path as UTF-8 text for messages. POSIX names are bytes already; in a Windows name
// a lone surrogate shows as U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace veltrane::platform
