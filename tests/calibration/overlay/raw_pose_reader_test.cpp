#include <gtest/gtest.h>

#include "calibration/overlay/raw_pose_reader.h"
#include "tracking/pipeline/raw_pose.h"

namespace veltrane::calibration::overlay {
namespace {

using tracking::pipeline::RawPoseMapping;

TEST(RawPoseReader, ReadsWhatTheTrackerLastWroteAndNothingWithoutATracker) {
  EXPECT_FALSE(read_raw_pose().has_value());
  {
    auto tracker = RawPoseMapping::create();
    ASSERT_TRUE(tracker.has_view());
    tracker.write({12.5f, -7.25f, 3.0f});
    const auto first = read_raw_pose();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->yaw, 12.5f);
    EXPECT_EQ(first->pitch, -7.25f);
    EXPECT_EQ(first->roll, 3.0f);
    // Read anew at every call.
    tracker.write({-1.0f, 2.0f, -3.0f});
    EXPECT_EQ(read_raw_pose()->yaw, -1.0f);
  }
  // Nothing of the reader holds the mapping: it is gone with the tracker's handle.
  EXPECT_FALSE(read_raw_pose().has_value());
}

}  // namespace
}  // namespace veltrane::calibration::overlay
