/*
 * Tests for write_freetrack_block, each run on a block it fills first. A block filled with the
 * 0xAA marker byte shows which fields a write leaves as they were. One write raises data_id by
 * one, wrapping past the largest value, and sets the camera size. It copies the pose's three
 * angles into both the plain and the raw angle fields and zeroes all six position fields. It
 * leaves the points alone. game_id2 and game_table are filled from game_id on every write.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "output/freetrack_block.h"

namespace veltrane::output {
namespace {

// A block as the game's side may have left it: every field holds a marker.
FreeTrackBlock marked_block(std::int32_t game_id) {
  // memset first so padding and every field, points and game_table included, hold 0xAA; data_id 41
  // then makes the expected counter after one write exactly 42.
  FreeTrackBlock block;
  std::memset(&block, 0xAA, sizeof block);
  block.data_id = 41;
  block.game_id = game_id;
  block.game_id2 = -7;
  return block;
}

std::array<std::uint8_t, 8> table_of(const FreeTrackBlock& block) {
  std::array<std::uint8_t, 8> bytes;
  std::memcpy(bytes.data(), block.game_table, bytes.size());
  return bytes;
}

// The pose 0.5, -0.25, 1.5707964 must appear unchanged in both yaw/pitch/roll and
// raw_yaw/raw_pitch/raw_roll, compared exactly with EXPECT_EQ and not within a tolerance.
TEST(FreeTrackBlockWrite, WritesThePoseFieldsAndLeavesThePointsAlone) {
  auto block = marked_block(0);
  const auto before = block;
  write_freetrack_block(block, {0.5f, -0.25f, 1.5707964f});

  EXPECT_EQ(block.data_id, 42u);
  EXPECT_EQ(block.cam_width, 100);
  EXPECT_EQ(block.cam_height, 250);
  const float written[] = {block.yaw, block.pitch, block.roll, block.raw_yaw, block.raw_pitch, block.raw_roll};
  const float expected[] = {0.5f, -0.25f, 1.5707964f, 0.5f, -0.25f, 1.5707964f};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(written[i], expected[i]) << i;
  for (const float zero : {block.x, block.y, block.z, block.raw_x, block.raw_y, block.raw_z}) EXPECT_EQ(zero, 0.0f);
  EXPECT_EQ(std::memcmp(block.points, before.points, sizeof block.points), 0);
  EXPECT_EQ(block.game_id, 0);
}

// game_id 0 leaves game_id2 at its -7 marker; any other id shown is copied into game_id2, negative
// ones too. Only 3450 gets a table; every other id leaves all eight table bytes at 0xAA.
TEST(FreeTrackBlockWrite, PerGameFieldsFollowTheGameId) {
  const std::array<std::uint8_t, 8> untouched = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  const std::array<std::uint8_t, 8> table_3450 = {0x34, 0x4E, 0xCE, 0xF4, 0xA2, 0xB4, 0xC6, 0x3E};
  struct Case {
    std::int32_t game_id;
    std::int32_t game_id2;
    std::array<std::uint8_t, 8> table;
  };
  const Case cases[] = {
      {0, -7, untouched},
      {1234, 1234, untouched},
      {-5, -5, untouched},
      {3450, 3450, table_3450},
  };
  for (const auto& c : cases) {
    auto block = marked_block(c.game_id);
    // Twice: the table and id are written on every pass, not once.
    for (int pass = 0; pass < 2; ++pass) {
      write_freetrack_block(block, {});
      EXPECT_EQ(block.game_id2, c.game_id2) << "game id " << c.game_id;
      EXPECT_EQ(table_of(block), c.table) << "game id " << c.game_id;
      // Putting the markers back after each check means the second pass can only pass if the write
      // sets game_id2 and the table again.
      block.game_id2 = -7;
      std::memset(block.game_table, 0xAA, sizeof block.game_table);
    }
    EXPECT_EQ(block.game_id, c.game_id);
  }
}

// Unsigned counter: 0xFFFFFFFF plus one wraps to 0, and the next write gives 1, so the wrap does
// not stick at zero.
TEST(FreeTrackBlockWrite, FrameCounterWrapsAround) {
  FreeTrackBlock block{};
  block.data_id = 0xFFFFFFFFu;
  write_freetrack_block(block, {});
  EXPECT_EQ(block.data_id, 0u);
  write_freetrack_block(block, {});
  EXPECT_EQ(block.data_id, 1u);
}

}  // namespace
}  // namespace veltrane::output
