#pragma once
// The one-slot channel from a tracking session to its wink worker, and its message.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace veltrane::tracking::pipeline {

// A copy of one decoded frame with the face box used for it (fractions of the
// frame's width and height).
struct WinkFrame {
  std::vector<std::uint8_t> rgb;
  std::array<float, 2> box_min{};
  std::array<float, 2> box_max{};
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

namespace detail {

template <class T>
struct Slot {
  std::mutex mutex;
  std::condition_variable filled_or_closed;
  std::optional<T> message;
  bool sender_alive = true;
  bool receiver_alive = true;
};

}  // namespace detail

// The sending end, held only by the session. Dropping it closes the channel.
template <class T>
class SlotSender {
 public:
  explicit SlotSender(std::shared_ptr<detail::Slot<T>> slot) : slot_(std::move(slot)) {}
  SlotSender(SlotSender&&) noexcept = default;
  SlotSender& operator=(SlotSender&& other) noexcept {
    close();
    slot_ = std::move(other.slot_);
    return *this;
  }
  ~SlotSender() { close(); }

  // Whether an offer now would be taken: the slot is empty and the receiver lives.
  // Lets the session skip copying a frame that would be dropped.
  bool ready() const {
    std::lock_guard lock(slot_->mutex);
    return slot_->receiver_alive && !slot_->message;
  }

  // Never waits: when the slot is full or the receiver has gone the message is
  // dropped, without any report. Returns whether it was taken.
  bool offer(T&& message) {
    {
      std::lock_guard lock(slot_->mutex);
      if (!slot_->receiver_alive || slot_->message) return false;
      slot_->message.emplace(std::move(message));
    }
    slot_->filled_or_closed.notify_one();
    return true;
  }

 private:
  void close() {
    if (!slot_) return;
    {
      std::lock_guard lock(slot_->mutex);
      slot_->sender_alive = false;
    }
    slot_->filled_or_closed.notify_all();
    slot_.reset();
  }
  std::shared_ptr<detail::Slot<T>> slot_;
};

// The receiving end, held only by the worker.
template <class T>
class SlotReceiver {
 public:
  explicit SlotReceiver(std::shared_ptr<detail::Slot<T>> slot) : slot_(std::move(slot)) {}
  SlotReceiver(SlotReceiver&&) noexcept = default;
  SlotReceiver& operator=(SlotReceiver&& other) noexcept {
    close();
    slot_ = std::move(other.slot_);
    return *this;
  }
  ~SlotReceiver() { close(); }

  // Blocks until a message is in the slot (it is taken out) or the channel is closed
  // and empty (nothing is returned).
  std::optional<T> receive() {
    std::unique_lock lock(slot_->mutex);
    slot_->filled_or_closed.wait(lock, [&] { return slot_->message.has_value() || !slot_->sender_alive; });
    if (!slot_->message) return std::nullopt;
    std::optional<T> message = std::move(slot_->message);
    slot_->message.reset();
    return message;
  }

 private:
  void close() {
    if (!slot_) return;
    std::lock_guard lock(slot_->mutex);
    slot_->receiver_alive = false;
    slot_->message.reset();
  }
  std::shared_ptr<detail::Slot<T>> slot_;
};

template <class T>
std::pair<SlotSender<T>, SlotReceiver<T>> make_slot_channel() {
  auto slot = std::make_shared<detail::Slot<T>>();
  return {SlotSender<T>(slot), SlotReceiver<T>(slot)};
}

using FrameSender = SlotSender<WinkFrame>;
using FrameReceiver = SlotReceiver<WinkFrame>;
inline std::pair<FrameSender, FrameReceiver> make_frame_channel() { return make_slot_channel<WinkFrame>(); }

}  // namespace veltrane::tracking::pipeline
