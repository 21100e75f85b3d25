/*
 * Checks that RawPoseMapping publishes yaw, pitch and roll into a named shared mapping that
 * another reader can open by name. read_mapping plays that reader: it opens raw_pose_mapping_name
 * for reading, maps raw_pose_size bytes and copies three 4-byte floats from offsets 0, 4 and 8.
 * The tests cover the byte layout, two holders of the same name sharing one object, release, and a
 * move that leaves its source without a view.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/file_mapping.h"
#include "tracking/pipeline/raw_pose.h"

namespace veltrane::tracking::pipeline {
namespace {

// What another process (the calibration overlay) reads from the mapping.
RawPose read_mapping() {
  // A failure to open or map is recorded as a non-fatal test failure, and a default pose is
  // returned so the calling test can go on to its own checks.
  auto mapping = platform::FileMapping::open_read(raw_pose_mapping_name);
  EXPECT_TRUE(mapping) << (mapping ? "" : mapping.error().message);
  if (!mapping) return {};
  auto view = mapping->map(platform::FileMapping::Access::Read, raw_pose_size);
  EXPECT_TRUE(view);
  if (!view) return {};
  RawPose pose;
  // memcpy reads each float from the raw mapped bytes without assuming anything about their
  // alignment.
  std::memcpy(&pose.yaw, view->data() + 0, 4);
  std::memcpy(&pose.pitch, view->data() + 4, 4);
  std::memcpy(&pose.roll, view->data() + 8, 4);
  return pose;
}

TEST(RawPoseMapping, WritesTheThreeAnglesAtOffsetsZeroFourAndEight) {
  auto mapping = RawPoseMapping::create();
  ASSERT_TRUE(mapping.has_view());
  mapping.write({12.5f, -30.25f, 89.0f});
  const auto seen = read_mapping();
  EXPECT_EQ(seen.yaw, 12.5f);
  EXPECT_EQ(seen.pitch, -30.25f);
  EXPECT_EQ(seen.roll, 89.0f);
}

TEST(RawPoseMapping, ASecondSessionOpensTheSameMappingAndOverwritesIt) {
  auto first = RawPoseMapping::create();
  first.write({1.0f, 2.0f, 3.0f});
  auto second = RawPoseMapping::create();
  ASSERT_TRUE(second.has_view());
  EXPECT_EQ(read_mapping().pitch, 2.0f);  // opened as it was
  second.write({-4.0f, -5.0f, -6.0f});
  EXPECT_EQ(read_mapping().yaw, -4.0f);
  // The object outlives the first holder's release, with the last values.
  first.release();
  first.write({7.0f, 8.0f, 9.0f});  // released: writes nothing
  EXPECT_EQ(read_mapping().roll, -6.0f);
}

TEST(RawPoseMapping, AMovedHoldKeepsWritingAndTheOldOneIsEmpty) {
  auto original = RawPoseMapping::create();
  // The move hands the view over, so the source's later write is dropped and only the moved
  // holder's 0.125 roll appears.
  RawPoseMapping moved = std::move(original);
  EXPECT_FALSE(original.has_view());
  original.write({5.0f, 5.0f, 5.0f});
  moved.write({0.5f, 0.25f, 0.125f});
  EXPECT_EQ(read_mapping().roll, 0.125f);
}

}  // namespace
}  // namespace veltrane::tracking::pipeline
