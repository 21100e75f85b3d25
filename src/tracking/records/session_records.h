#pragma once
// The small records through which a tracking session talks to its front end and
// to its auxiliary threads.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace veltrane::tracking::pipeline {

// The latest published pose: angles relative to the centre, the output angles
// (all in degrees) and the frame rate.
struct PoseSnapshot {
  float yaw = 0.0f;
  float pitch = 0.0f;
  float roll = 0.0f;
  float out_yaw = 0.0f;
  float out_pitch = 0.0f;
  float out_roll = 0.0f;
  float fps = 0.0f;
  bool operator==(const PoseSnapshot&) const = default;
};

// Shared by a front end and its sessions. Every access takes the mutex for a copy or
// a set of a few fields and releases it at once.
class TrackerStatus {
 public:
  struct Fields {
    bool running = false;
    std::optional<std::string> last_error;
    std::optional<PoseSnapshot> pose;
  };

  Fields copy() const {
    std::lock_guard lock(mutex_);
    return fields_;
  }
  bool running() const {
    std::lock_guard lock(mutex_);
    return fields_.running;
  }
  void set_running(bool running) {
    std::lock_guard lock(mutex_);
    fields_.running = running;
  }
  std::optional<PoseSnapshot> pose() const {
    std::lock_guard lock(mutex_);
    return fields_.pose;
  }
  void publish(const PoseSnapshot& pose) {
    std::lock_guard lock(mutex_);
    fields_.pose = pose;
  }
  std::optional<std::string> last_error() const {
    std::lock_guard lock(mutex_);
    return fields_.last_error;
  }
  void clear_last_error() {
    std::lock_guard lock(mutex_);
    fields_.last_error.reset();
  }
  // A front end's start: running set and the last error cleared in one step, so a
  // failing session's text is never cleared after it was stored.
  void begin_session() {
    std::lock_guard lock(mutex_);
    fields_.running = true;
    fields_.last_error.reset();
  }
  // The session's thread entry, when the session ended with an error: the text is
  // stored and running cleared in one step, so a reader never sees one without the other.
  void fail(std::string error) {
    std::lock_guard lock(mutex_);
    fields_.last_error = std::move(error);
    fields_.running = false;
  }

 private:
  mutable std::mutex mutex_;
  Fields fields_;
};

using TrackerStatusHandle = std::shared_ptr<TrackerStatus>;

inline TrackerStatusHandle make_tracker_status() { return std::make_shared<TrackerStatus>(); }

// Keeps one auxiliary thread of a session alive. Created set; only the session clears
// it. Relaxed: no other data is handed over through it.
class RunFlag {
 public:
  static RunFlag create() { return RunFlag(std::make_shared<std::atomic<bool>>(true)); }
  void clear() const { flag_->store(false, std::memory_order_relaxed); }
  bool is_set() const { return flag_->load(std::memory_order_relaxed); }

 private:
  explicit RunFlag(std::shared_ptr<std::atomic<bool>> flag) : flag_(std::move(flag)) {}
  std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace veltrane::tracking::pipeline
