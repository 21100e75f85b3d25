/*
 * Reads a whole file with POSIX calls and replaces one file by another through rename.
 */
#include "platform/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace veltrane::platform {
namespace {

constexpr std::size_t READ_CHUNK = 64 * 1024;

}  // namespace

std::expected<std::string, SystemError> read_file_shared(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(last_system_error());
  std::string text;
  for (;;) {
    const std::size_t used = text.size();
    // Grows the text by a 64 KiB chunk, reads into the new tail, then trims it to what was read.
    text.resize(used + READ_CHUNK);
    const ssize_t got = ::read(fd, text.data() + used, READ_CHUNK);
    // An interrupted read drops the unused tail and retries.
    if (got < 0 && errno == EINTR) {
      text.resize(used);
      continue;
    }
    if (got < 0) {
      const auto error = last_system_error();
      ::close(fd);
      return std::unexpected(error);
    }
    text.resize(used + static_cast<std::size_t>(got));
    // A zero-byte read marks the end of the file, after the trim above.
    if (got == 0) break;
  }
  ::close(fd);
  return text;
}

std::expected<void, SystemError> replace_file(const std::filesystem::path& source,
                                              const std::filesystem::path& target) {
  // rename replaces an existing target in one step when both paths are on the same file system.
  if (std::rename(source.c_str(), target.c_str()) != 0) return std::unexpected(last_system_error());
  return {};
}

}  // namespace veltrane::platform
