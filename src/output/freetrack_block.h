#pragma once
// The FreeTrack 2.0 record that the game's side reads from "FT_SharedMem".
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

namespace veltrane::output {

inline constexpr std::string_view freetrack_mapping_name = "FT_SharedMem";

// 108 bytes, little-endian, no padding, in the FreeTrack 2.0 layout.
struct FreeTrackBlock {
  std::uint32_t data_id;  // grows by one (wrapping) at the end of every write
  std::int32_t cam_width;
  std::int32_t cam_height;
  float yaw;  // radians
  float pitch;
  float roll;
  float x;
  float y;
  float z;
  float raw_yaw;  // radians, the same values as yaw, pitch and roll
  float raw_pitch;
  float raw_roll;
  float raw_x;
  float raw_y;
  float raw_z;
  float points[8];  // x1, y1, ... x4, y4: never written
  std::int32_t game_id;  // set by the game's side; read on every write
  std::uint8_t game_table[8];
  std::int32_t game_id2;
};

static_assert(std::endian::native == std::endian::little, "the record is little-endian");
static_assert(std::numeric_limits<float>::is_iec559, "the record holds IEEE 754 single floats");
static_assert(std::is_standard_layout_v<FreeTrackBlock> && std::is_trivially_copyable_v<FreeTrackBlock>);
static_assert(sizeof(FreeTrackBlock) == 108);
static_assert(offsetof(FreeTrackBlock, data_id) == 0);
static_assert(offsetof(FreeTrackBlock, cam_width) == 4);
static_assert(offsetof(FreeTrackBlock, cam_height) == 8);
static_assert(offsetof(FreeTrackBlock, yaw) == 12);
static_assert(offsetof(FreeTrackBlock, pitch) == 16);
static_assert(offsetof(FreeTrackBlock, roll) == 20);
static_assert(offsetof(FreeTrackBlock, x) == 24);
static_assert(offsetof(FreeTrackBlock, y) == 28);
static_assert(offsetof(FreeTrackBlock, z) == 32);
static_assert(offsetof(FreeTrackBlock, raw_yaw) == 36);
static_assert(offsetof(FreeTrackBlock, raw_pitch) == 40);
static_assert(offsetof(FreeTrackBlock, raw_roll) == 44);
static_assert(offsetof(FreeTrackBlock, raw_x) == 48);
static_assert(offsetof(FreeTrackBlock, raw_y) == 52);
static_assert(offsetof(FreeTrackBlock, raw_z) == 56);
static_assert(offsetof(FreeTrackBlock, points) == 60);
static_assert(offsetof(FreeTrackBlock, game_id) == 92);
static_assert(offsetof(FreeTrackBlock, game_table) == 96);
static_assert(offsetof(FreeTrackBlock, game_id2) == 104);

inline constexpr std::size_t freetrack_mapping_size = sizeof(FreeTrackBlock);

// The pose a writer publishes, in radians.
struct FreeTrackAngles {
  float yaw = 0.0f;
  float pitch = 0.0f;
  float roll = 0.0f;
};

// One write of the pose into a block that the game's side may read at any moment:
// every field in the record's order, the per-game fields as game_id asks, and the
// new data_id last, with release ordering, so a reader that sees the new count also
// sees the new angles. Callers serialise writes to the same block.
void write_freetrack_block(FreeTrackBlock& block, const FreeTrackAngles& radians);

}  // namespace veltrane::output
