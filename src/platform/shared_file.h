#pragma once
#include <expected>
#include <filesystem>
#include <string_view>

#include "platform/handle.h"
#include "platform/system_error.h"

namespace veltrane::platform {

// A file created (or emptied) for writing that other processes may open at the same
// time for reading, writing and deleting. Each write goes to the system in one call,
// unbuffered, so a reader sees every completed write at once.
class SharedWriteFile {
 public:
  static std::expected<SharedWriteFile, SystemError> create_truncated(const std::filesystem::path& path);
  bool write(std::string_view bytes) const;

 private:
  explicit SharedWriteFile(OwnedHandle handle) : handle_(std::move(handle)) {}
  OwnedHandle handle_;
};

}  // namespace veltrane::platform
