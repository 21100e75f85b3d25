#pragma once
// When a window draws its next frame: at once after input, else when the delay its
// last frame asked for has passed, counted from that frame's start (so waiting and
// drawing together keep the asked-for rate), else never until input arrives.
#include <chrono>
#include <optional>

namespace veltrane::ui::shell {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration forever = Clock::duration::max();

  // How long to sleep waiting for input before the next frame: absent when a frame is
  // due now, `forever` when no frame was asked for.
  std::optional<Clock::duration> wait_before_next(Clock::time_point now) const {
    if (first_ || input_) return std::nullopt;
    if (!has_due_) return forever;
    if (now >= due_at_) return std::nullopt;
    return due_at_ - now;
  }
  void note_input() { input_ = true; }
  bool due(Clock::time_point now) const { return !wait_before_next(now); }
  void frame_drawn(Clock::time_point frame_start, std::optional<std::chrono::milliseconds> repaint_after) {
    first_ = false;
    input_ = false;
    has_due_ = repaint_after.has_value();
    if (repaint_after) due_at_ = frame_start + *repaint_after;
  }

 private:
  bool first_ = true;
  bool input_ = false;
  bool has_due_ = false;
  Clock::time_point due_at_{};
};

}  // namespace veltrane::ui::shell
