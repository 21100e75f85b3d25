#pragma once
#include <optional>

#include "platform/file_mapping.h"
#include "tracking/records/raw_pose_layout.h"

namespace veltrane::tracking::pipeline {

// The session's hold on the mapping. Creating it never fails: without a mapping or a
// view the writes do nothing and only the overlay misses its input.
class RawPoseMapping {
 public:
  // Creates the mapping (or opens the existing one, as it is) and maps a writable view.
  static RawPoseMapping create();

  RawPoseMapping(RawPoseMapping&& other) noexcept;
  RawPoseMapping& operator=(RawPoseMapping&& other) noexcept;
  RawPoseMapping(const RawPoseMapping&) = delete;
  RawPoseMapping& operator=(const RawPoseMapping&) = delete;
  ~RawPoseMapping() { release(); }

  // Stores the three angles, each in one aligned 32-bit store; no lock guards them.
  void write(const RawPose& pose) const;
  // Unmaps the view, then closes the handle. The named object lives on while another
  // process holds it, with the last values written.
  void release();

  bool has_view() const { return view_ && *view_; }

 private:
  RawPoseMapping() = default;
  std::optional<platform::FileMapping> mapping_;
  std::optional<platform::MappedView> view_;
};

}  // namespace veltrane::tracking::pipeline
