#pragma once
#include <cstdint>
#include <vector>

namespace veltrane::camera {

// A decoded frame: packed 8-bit RGB, row by row from the top, three bytes per pixel
// in the order red, green, blue. Width and height are the resolution the camera
// announced; `pixels` holds at least width * height * 3 bytes and only those are used.
struct RgbFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

}  // namespace veltrane::camera
