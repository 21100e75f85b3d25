// A steady stream of frames allocates nothing of the system's own once warm: this
// executable counts every operator new while frames are decoded. The JPEG
// decompressor's own allocations inside libjpeg (malloc) are the library's.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "camera/decode_frame.h"
#include "support/scripted_camera.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// Replacing the global allocation functions with malloc and free is what the
// language allows; the compiler's mismatch warning does not apply to them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace veltrane::camera {
namespace {

std::vector<std::uint8_t> picture(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> rgb;
  for (std::uint32_t i = 0; i < w * h; ++i) rgb.insert(rgb.end(), {std::uint8_t(i), std::uint8_t(i / w), 90});
  return rgb;
}

TEST(SteadyStream, DecodingFramesOfOneSizeAllocatesNothingOnceWarm) {
  const auto rgb = picture(64, 48);
  for (const FrameFormat format : {FrameFormat::Mjpeg, FrameFormat::Yuyv, FrameFormat::Nv12, FrameFormat::Gray,
                                   FrameFormat::RawRgb, FrameFormat::RawBgr}) {
    const ScriptedFrame prepared = make_frame(format, 64, 48, rgb);
    const CapturedFrame frame{64, 48, format, prepared.bytes};
    RgbFrame out;
    ASSERT_TRUE(decode_frame(frame, out));  // warm: the output buffer grows here
    const long before = allocations.load();
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(decode_frame(frame, out));
    EXPECT_EQ(allocations.load(), before) << format_name(format);
  }
}

}  // namespace
}  // namespace veltrane::camera
