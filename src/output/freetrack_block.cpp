#include "output/freetrack_block.h"

#include <array>
#include <atomic>

namespace veltrane::output {
namespace {

constexpr std::int32_t written_cam_width = 100;
constexpr std::int32_t written_cam_height = 250;

// The one game whose per-game table the TrackIR-compatible client needs from us: the
// FreeTrack 2.0 per-game data gives it the entry 02CDF4CE4E343EC6B4A200, whose table
// bytes are these, in this order.
constexpr std::int32_t game_id_with_table = 3450;
constexpr std::array<std::uint8_t, 8> game_table_for_id_3450 = {0x34, 0x4E, 0xCE, 0xF4, 0xA2, 0xB4, 0xC6, 0x3E};

}  // namespace

void write_freetrack_block(FreeTrackBlock& block, const FreeTrackAngles& radians) {
  // Another process reads (and sets game_id in) this memory while we write: volatile
  // keeps every store and every load of game_id, in the order written here.
  volatile FreeTrackBlock& shared = block;
  shared.cam_width = written_cam_width;
  shared.cam_height = written_cam_height;
  shared.yaw = radians.yaw;
  shared.pitch = radians.pitch;
  shared.roll = radians.roll;
  shared.x = 0.0f;
  shared.y = 0.0f;
  shared.z = 0.0f;
  shared.raw_yaw = radians.yaw;
  shared.raw_pitch = radians.pitch;
  shared.raw_roll = radians.roll;
  shared.raw_x = 0.0f;
  shared.raw_y = 0.0f;
  shared.raw_z = 0.0f;

  const std::int32_t game_id = shared.game_id;
  if (game_id == game_id_with_table) {
    for (std::size_t i = 0; i < game_table_for_id_3450.size(); ++i) shared.game_table[i] = game_table_for_id_3450[i];
    shared.game_id2 = game_id_with_table;
  } else if (game_id != 0) {
    shared.game_id2 = game_id;
  }

  std::atomic_ref<std::uint32_t> data_id(block.data_id);
  data_id.store(data_id.load(std::memory_order_relaxed) + 1u, std::memory_order_release);
}

}  // namespace veltrane::output
