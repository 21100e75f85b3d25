// A second process for the FreeTrack output tests, reading "FT_SharedMem" as a game does:
//   freetrack_peer watch
//     waits until data_id changes (10 s at most), then prints "grew" or "still" and the
//     six angles yaw, pitch, roll, raw_yaw, raw_pitch, raw_roll with nine significant digits.
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "output/freetrack_block.h"
#include "platform/console.h"
#include "platform/file_mapping.h"

using namespace veltrane;

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "watch") != 0) return 2;
  auto mapping = platform::FileMapping::open_read(output::freetrack_mapping_name);
  if (!mapping) return 3;
  auto view = mapping->map(platform::FileMapping::Access::Read, output::freetrack_mapping_size);
  if (!view) return 4;
  auto& block = *reinterpret_cast<output::FreeTrackBlock*>(view->data());
  std::atomic_ref<std::uint32_t> data_id(block.data_id);

  const std::uint32_t first = data_id.load(std::memory_order_acquire);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool grew = false;
  while (!(grew = data_id.load(std::memory_order_acquire) != first) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  output::FreeTrackBlock copy;
  std::memcpy(&copy, &block, sizeof copy);
  platform::write_stdout(fmt::format("{} {:.9g} {:.9g} {:.9g} {:.9g} {:.9g} {:.9g}\n", grew ? "grew" : "still", copy.yaw,
                                     copy.pitch, copy.roll, copy.raw_yaw, copy.raw_pitch, copy.raw_roll));
  return 0;
}
