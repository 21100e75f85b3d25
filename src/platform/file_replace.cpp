#include "platform/file_replace.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "platform/shared_file.h"

namespace veltrane::platform {
namespace {

// Another process that holds the target open (a scanner, an editor, our own reader
// under Wine) usually lets go within a few milliseconds; the save runs on the window's
// thread, so the wait stays short before the in-place write takes over.
constexpr int REPLACE_ATTEMPTS = 6;
constexpr std::chrono::milliseconds REPLACE_RETRY_PAUSE{20};

constexpr std::string_view TEMPORARY_SUFFIX = ".tmp";

std::filesystem::path temporary_beside(const std::filesystem::path& target) {
  auto temporary = target;
  temporary += TEMPORARY_SUFFIX;
  return temporary;
}

std::expected<void, SystemError> write_whole(const SharedWriteFile& file, std::string_view bytes) {
  if (!file.write(bytes)) return std::unexpected(last_system_error());
  return {};
}

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

std::expected<void, SystemError> write_file_in_place(const std::filesystem::path& target, std::string_view bytes) {
  auto file = SharedWriteFile::create_truncated(target);
  if (!file) return std::unexpected(file.error());
  return write_whole(*file, bytes);
}

std::expected<void, SystemError> write_file_replacing(const std::filesystem::path& target, std::string_view bytes) {
  const auto temporary = temporary_beside(target);
  std::expected<void, SystemError> written;
  {
    const auto file = SharedWriteFile::create_truncated(temporary);
    // No new file may be made in the folder: the target itself may still be writable.
    if (!file) return write_file_in_place(target, bytes);
    written = write_whole(*file, bytes);
  }  // closed before it is moved or removed
  // A short write (a full disk) leaves the target as it was rather than truncating it.
  if (!written) {
    remove_quietly(temporary);
    return written;
  }
  for (int attempt = 1;; ++attempt) {
    if (replace_file(temporary, target)) return {};
    if (attempt == REPLACE_ATTEMPTS) break;
    std::this_thread::sleep_for(REPLACE_RETRY_PAUSE);
  }
  remove_quietly(temporary);
  return write_file_in_place(target, bytes);
}

}  // namespace veltrane::platform
