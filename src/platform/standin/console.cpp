/*
 * Writes bytes to the standard output and error descriptors, looping until all of them are
 * written.
 */
#include "platform/console.h"

#include <unistd.h>

namespace veltrane::platform {
namespace {

bool write_fd(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // A failed or zero-byte write stops with false; a short write goes round again with the
    // remaining bytes.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

bool write_stdout(std::string_view bytes) { return write_fd(STDOUT_FILENO, bytes); }
bool write_stderr(std::string_view bytes) { return write_fd(STDERR_FILENO, bytes); }

}  // namespace veltrane::platform
