#pragma once
// Whole small files that another thread or process may read while they are rewritten:
// readers open them without blocking writers, and writers replace them in one step
// where the system allows it, so a reader sees the old text or the new one.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/system_error.h"

namespace veltrane::platform {

// Reads the whole file. Other processes may read, write, rename or delete the file
// while it is open (read, write and delete sharing on Windows).
std::expected<std::string, SystemError> read_file_shared(const std::filesystem::path& path);

// Moves `source` over `target` in one step (MoveFileExW with MOVEFILE_REPLACE_EXISTING;
// rename in the stand-in). Fails while the system refuses to replace an open target.
std::expected<void, SystemError> replace_file(const std::filesystem::path& source,
                                              const std::filesystem::path& target);

// Gives `target` exactly `bytes` in place: the file is created or emptied, then written
// in one call. The error is the system's; a failed write can leave the file short.
std::expected<void, SystemError> write_file_in_place(const std::filesystem::path& target, std::string_view bytes);

// Gives `target` exactly `bytes`: written to a temporary file beside it, then moved over
// it, retried briefly while the target is held open. When the target cannot be replaced
// (or no file can be created beside it) the target itself is rewritten in place. The
// error is the system's when neither way succeeds; the target is untouched when the
// temporary file could not be written whole.
std::expected<void, SystemError> write_file_replacing(const std::filesystem::path& target, std::string_view bytes);

}  // namespace veltrane::platform
