/*
 * Holds the session's named file mapping for the raw pose and writes the three folded angles into
 * it. Creation does not fail: without a mapping both members stay empty, a failed view keeps only
 * the mapping, and write does nothing without a view. A move takes both members and leaves the
 * source empty, so the source's destructor releases nothing.
 */
#include "tracking/pipeline/raw_pose.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <utility>

namespace veltrane::tracking::pipeline {
namespace {

// atomic_ref needs `at` aligned to 4 bytes, which the view's base plus each layout offset must
// give.
void store(std::byte* at, float value) {
  // One aligned 32-bit store, so a reader in another process never sees a torn value.
  std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(at))
      .store(std::bit_cast<std::uint32_t>(value), std::memory_order_relaxed);
}

}  // namespace

RawPoseMapping RawPoseMapping::create() {
  RawPoseMapping held;
  auto mapping = platform::FileMapping::create(raw_pose_mapping_name, raw_pose_size, platform::NameApi::Wide);
  if (!mapping) return held;
  auto view = mapping->map(platform::FileMapping::Access::Write, raw_pose_size);
  // The mapping is kept even when the view fails.
  held.mapping_.emplace(std::move(*mapping));
  if (view) held.view_.emplace(std::move(*view));
  return held;
}

RawPoseMapping::RawPoseMapping(RawPoseMapping&& other) noexcept
    : mapping_(std::exchange(other.mapping_, std::nullopt)), view_(std::exchange(other.view_, std::nullopt)) {}

RawPoseMapping& RawPoseMapping::operator=(RawPoseMapping&& other) noexcept {
  if (this != &other) {
    // This object's own view and handle go first, in release's order, before the other's are
    // taken.
    release();
    mapping_ = std::exchange(other.mapping_, std::nullopt);
    view_ = std::exchange(other.view_, std::nullopt);
  }
  return *this;
}

void RawPoseMapping::write(const RawPose& pose) const {
  if (!has_view()) return;
  std::byte* base = view_->data();
  store(base + raw_pose_yaw_offset, pose.yaw);
  store(base + raw_pose_pitch_offset, pose.pitch);
  store(base + raw_pose_roll_offset, pose.roll);
}

void RawPoseMapping::release() {
  // The view is unmapped before the handle that backs it is closed.
  view_.reset();
  mapping_.reset();
}

}  // namespace veltrane::tracking::pipeline
