// Frame decode at the camera's 640 by 480: MJPEG through decode_frame against a bare
// libjpeg decode of the same frame (memory source, all rows), and the YUYV and NV12
// conversions.
#include <benchmark/benchmark.h>

#include <cstdio>  // jpeglib.h needs FILE
#include <vector>

#include <jpeglib.h>

#include "camera/decode_frame.h"
#include "support/scripted_camera.h"

namespace {

using namespace veltrane::camera;

// Sizes the frames like the camera's 640 by 480; every buffer below is width * height * 3 bytes of
// RGB, 921600 in all.
constexpr std::uint32_t width = 640;
constexpr std::uint32_t height = 480;
constexpr int webcam_quality = 85;

// A picture with the kind of detail a webcam sees: ramps with fine texture.
std::vector<std::uint8_t> picture() {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(std::size_t{width} * height * 3);
  // A fixed seed makes every call of picture() give the same pixels, so the MJPEG and the
  // conversion benchmarks all start from one picture.
  std::uint32_t noise = 12345;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // A linear congruential step in 32-bit unsigned arithmetic, wrapping silently; the shift
      // below keeps its top 5 bits, a grain of 0 to 31.
      noise = noise * 1103515245 + 12345;
      const int grain = static_cast<int>(noise >> 27);
      // No channel wraps: red tops out at 199 + 31 = 230, green likewise, and blue at 99 + 60 + 31
      // = 190.
      rgb.push_back(static_cast<std::uint8_t>(x * 200 / width + grain));
      rgb.push_back(static_cast<std::uint8_t>(y * 200 / height + grain));
      rgb.push_back(static_cast<std::uint8_t>((x + y) * 100 / (width + height) + 60 + grain));
    }
  }
  return rgb;
}

const std::vector<std::uint8_t>& jpeg_frame() {
  // Built on the first call only, before either MJPEG loop starts, so encoding never lands in a
  // timed iteration.
  static const std::vector<std::uint8_t> jpeg = encode_jpeg(width, height, picture(), webcam_quality);
  return jpeg;
}

void BM_DecodeFrameMjpeg(benchmark::State& state) {
  const CapturedFrame frame{width, height, FrameFormat::Mjpeg, jpeg_frame()};
  // Declared outside the loop so every iteration decodes into the same RgbFrame.
  RgbFrame out;
  for (auto _ : state) {
    if (!decode_frame(frame, out)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.pixels.data());
  }
  // Reports the compressed size beside the time, since decode cost follows it.
  state.counters["jpeg_bytes"] = static_cast<double>(jpeg_frame().size());
}
BENCHMARK(BM_DecodeFrameMjpeg)->Unit(benchmark::kMillisecond);

// The reference: libjpeg's own memory source and as many rows per call as it gives.
void BM_BareLibjpegMjpeg(benchmark::State& state) {
  const auto& jpeg = jpeg_frame();
  // The row pointers are set up once, 1920 bytes apart, so the loop times only libjpeg's own work.
  std::vector<std::uint8_t> pixels(std::size_t{width} * height * 3);
  std::vector<JSAMPROW> rows(height);
  for (std::uint32_t y = 0; y < height; ++y) rows[y] = pixels.data() + std::size_t{y} * width * 3;
  for (auto _ : state) {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    // Must be set after jpeg_read_header and before jpeg_start_decompress, the one point where
    // libjpeg takes it.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
      // Asks for every remaining row; libjpeg may return fewer, and output_scanline tells the next
      // call where to continue.
      jpeg_read_scanlines(&info, rows.data() + info.output_scanline, info.output_height - info.output_scanline);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_BareLibjpegMjpeg)->Unit(benchmark::kMillisecond);

void convert(benchmark::State& state, FrameFormat format) {
  const ScriptedFrame prepared = make_frame(format, width, height, picture());
  const CapturedFrame frame{width, height, format, prepared.bytes};
  RgbFrame out;
  for (auto _ : state) {
    if (!decode_frame(frame, out)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.pixels.data());
    // Makes the conversion's writes to out count on every iteration, not only the pointer.
    benchmark::ClobberMemory();
  }
}

void BM_DecodeFrameYuyv(benchmark::State& state) { convert(state, FrameFormat::Yuyv); }
BENCHMARK(BM_DecodeFrameYuyv)->Unit(benchmark::kMicrosecond);

void BM_DecodeFrameNv12(benchmark::State& state) { convert(state, FrameFormat::Nv12); }
BENCHMARK(BM_DecodeFrameNv12)->Unit(benchmark::kMicrosecond);

}  // namespace
