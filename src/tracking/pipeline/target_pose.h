#pragma once
// The output angles of a tracking session, handed from its frame loop to its
// FreeTrack writer thread.
#include <memory>
#include <mutex>

namespace veltrane::tracking::pipeline {

// Replaced by the frame loop once per published frame, copied by the writer once per
// pass; each holds the lock only for the three floats.
class TargetPose {
 public:
  // Degrees.
  struct Angles {
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    bool operator==(const Angles&) const = default;
  };

  Angles copy() const {
    std::lock_guard lock(mutex_);
    return angles_;
  }
  void set(const Angles& angles) {
    std::lock_guard lock(mutex_);
    angles_ = angles;
  }

 private:
  mutable std::mutex mutex_;
  Angles angles_;
};

using TargetPoseHandle = std::shared_ptr<TargetPose>;

inline TargetPoseHandle make_target_pose() { return std::make_shared<TargetPose>(); }

}  // namespace veltrane::tracking::pipeline
