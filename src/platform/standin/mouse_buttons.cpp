// The right mouse button of a host without Windows: what a test set, 0 at the start.
#include "platform/mouse_buttons.h"

#include <atomic>

#include "platform/standin/input_testing.h"

namespace veltrane::platform {
namespace {

std::atomic<std::uint16_t> right_button{0};

}  // namespace

std::uint16_t right_button_async_state() { return right_button.load(); }

void standin::set_right_button_state(std::uint16_t state) { right_button.store(state); }

}  // namespace veltrane::platform
