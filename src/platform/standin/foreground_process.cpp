// The foreground window's process of a host without Windows: what a test set, none at
// the start.
#include "platform/foreground_process.h"

#include <mutex>

#include "platform/standin/input_testing.h"

namespace veltrane::platform {
namespace {

struct Foreground {
  std::mutex mutex;
  std::optional<std::u16string> image;
};

// Never destroyed: a worker thread may still ask when the process ends.
Foreground& foreground() {
  static auto* state = new Foreground();
  return *state;
}

}  // namespace

std::optional<std::u16string> foreground_process_image() {
  std::lock_guard lock(foreground().mutex);
  return foreground().image;
}

void standin::set_foreground_process_image(std::optional<std::u16string> image) {
  std::lock_guard lock(foreground().mutex);
  foreground().image = std::move(image);
}

}  // namespace veltrane::platform
