/*
 * Opens a file for writing with POSIX calls, emptying it first, and writes each chunk with one
 * write call.
 */
#include "platform/shared_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/standin/objects.h"

namespace veltrane::platform {
namespace {

struct Descriptor final : standin::Object {
  explicit Descriptor(int f) : fd(f) {}
  ~Descriptor() override { ::close(fd); }
  int fd;
};

}  // namespace

std::expected<SharedWriteFile, SystemError> SharedWriteFile::create_truncated(const std::filesystem::path& path) {
  // O_APPEND puts each write at the file's current end, even after another process has written to
  // it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(last_system_error());
  return SharedWriteFile(OwnedHandle(new Descriptor(fd)));
}

bool SharedWriteFile::write(std::string_view bytes) const {
  const int fd = static_cast<Descriptor*>(static_cast<standin::Object*>(handle_.get()))->fd;
  const ssize_t n = ::write(fd, bytes.data(), bytes.size());
  // A short write counts as a failure and is not continued.
  return n == static_cast<ssize_t>(bytes.size());
}

}  // namespace veltrane::platform
