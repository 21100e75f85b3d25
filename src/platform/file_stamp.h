#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>

namespace veltrane::platform {

// A file's last-write stamp, for telling whether a file was rewritten: equal stamps
// mean no write in between. It has the file system's full resolution (the system's
// 100-nanosecond file time on Windows), so two writes a moment apart differ. Absent
// when the file's metadata cannot be read (no such file, no access).
std::optional<std::uint64_t> last_write_stamp(const std::filesystem::path& path);

}  // namespace veltrane::platform
