// decode_frame on arbitrary frames. An input is one byte choosing the frame format
// (0 MJPEG, 1 YUYV, 2 NV12, 3 GRAY, 4 RAWRGB, 5 RAWBGR; anything else MJPEG), the
// announced width and height (32-bit little-endian each), then the frame's bytes.
//
// JPEG headers may declare up to 65500 by 65500 pixels, whose buffer the fuzzer's
// memory limit reports as a crash: inputs declaring more than 4096 by 4096 pixels
// in any start-of-frame marker are skipped.
#include <cstddef>
#include <cstdint>
#include <span>

#include "camera/decode_frame.h"

namespace {

using veltrane::camera::FrameFormat;

constexpr std::uint64_t largest_fuzzed_image = 4096ull * 4096;
constexpr std::size_t header_bytes = 9;

std::uint32_t read_u32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

// Any start-of-frame marker (0xFFC0 to 0xFFCF but DHT, JPG and DAC) declaring a large image.
bool declares_large_image(std::span<const std::uint8_t> jpeg) {
  for (std::size_t i = 0; i + 9 <= jpeg.size(); ++i) {
    const std::uint8_t marker = jpeg[i + 1];
    if (jpeg[i] != 0xFF || marker < 0xC0 || marker > 0xCF || marker == 0xC4 || marker == 0xC8 || marker == 0xCC) {
      continue;
    }
    const std::uint64_t height = std::uint64_t{jpeg[i + 5]} << 8 | jpeg[i + 6];
    const std::uint64_t width = std::uint64_t{jpeg[i + 7]} << 8 | jpeg[i + 8];
    if (width * height > largest_fuzzed_image) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < header_bytes) return 0;
  constexpr FrameFormat formats[] = {FrameFormat::Mjpeg, FrameFormat::Yuyv,   FrameFormat::Nv12,
                                     FrameFormat::Gray,  FrameFormat::RawRgb, FrameFormat::RawBgr};
  const FrameFormat format = data[0] < 6 ? formats[data[0]] : FrameFormat::Mjpeg;
  const std::span<const std::uint8_t> bytes(data + header_bytes, size - header_bytes);
  if (format == FrameFormat::Mjpeg && declares_large_image(bytes)) return 0;

  const veltrane::camera::CapturedFrame frame{read_u32(data + 1), read_u32(data + 5), format, bytes};
  veltrane::camera::RgbFrame out;
  if (veltrane::camera::decode_frame(frame, out)) {
    // Every byte of the announced image must be there and readable.
    const std::size_t used = std::size_t{out.width} * out.height * 3;
    if (out.pixels.size() < used) __builtin_trap();
    volatile std::uint8_t sum = 0;
    for (std::size_t i = 0; i < used; ++i) sum = sum + out.pixels[i];
  }
  return 0;
}
