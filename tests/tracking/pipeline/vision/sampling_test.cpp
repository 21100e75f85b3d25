/*
 * Pins down two functions. to_chw_tensor resamples an interleaved RGB byte image to a chosen size
 * by nearest-neighbour truncation and writes three planar float channels, scaled either to 0..1 or
 * ImageNet-normalised. truncate_saturating turns each scaled coordinate into a source index.
 * position_image makes every byte identify its source pixel, and reference restates the sampling
 * formula so outputs can be compared bit for bit. Further tests cover buffer reuse, short inputs
 * and an empty output.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tracking/pipeline/chw_tensor.h"

namespace veltrane::tracking::pipeline {
namespace {

// Values below zero and NaN give 0, values at or above 2^32 and +infinity give the maximum, and
// everything else drops its fraction. For example, 639.99994 is still below 640 and gives 639.
TEST(TruncateSaturating, CutsTowardZeroAndClampsToTheUnsignedRange) {
  constexpr std::uint32_t max = std::numeric_limits<std::uint32_t>::max();
  const struct {
    float value;
    std::uint32_t expected;
  } cases[] = {
      {-1.5f, 0},
      {std::nanf(""), 0},
      {5e9f, max},
      {4294967295.5f, max},  // rounds to 2^32 as a float
      {4294967040.0f, 4294967040u},  // the largest float below 2^32
      {std::numeric_limits<float>::infinity(), max},
      {-std::numeric_limits<float>::infinity(), 0},
      {-0.0f, 0},
      {0.999f, 0},
      {3.7f, 3},
      {639.99994f, 639},
  };
  for (const auto& c : cases) EXPECT_EQ(truncate_saturating(c.value), c.expected) << c.value;
}

// Each pixel's bytes name its position: red and green the low bytes of x and y, blue
// their high bits, so every sampled value says which source pixel it came from.
std::vector<std::uint8_t> position_image(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      auto* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      p[0] = static_cast<std::uint8_t>(x & 0xFF);
      p[1] = static_cast<std::uint8_t>(y & 0xFF);
      // Blue packs bits 8 to 11 of x into its low nibble and bits 8 to 11 of y into its high
      // nibble, so sources up to 4096 wide stay distinguishable. For example, x = 1279 gives a low
      // nibble of 4.
      p[2] = static_cast<std::uint8_t>(((x >> 8) & 0x0F) | (((y >> 8) & 0x0F) << 4));
    }
  }
  return rgb;
}

// The 0..1 scaling without ImageNet normalisation, computed in float as the tensor is.
float plain(std::uint8_t byte) { return static_cast<float>(byte) / 255.0f; }

// The x step is 1280 / 640 = 2 and the y step is 720 / 640 = 1.125, so output row 100 reads source
// row trunc(112.5) = 112.
TEST(ToChwTensor, From1280By720To640By640ReadsEverySecondColumnAndRowTimes1125) {
  const auto rgb = position_image(1280, 720);
  std::vector<float> out;
  to_chw_tensor(rgb, 1280, 720, 640, 640, false, out);
  ASSERT_EQ(out.size(), 3u * 640 * 640);
  const std::size_t plane = 640 * 640;
  for (std::uint32_t y = 0; y < 640; ++y) {
    // 1.125 is exact in binary and y * 1.125 needs few bits, so this double product truncates to
    // the same row as the float formula.
    const auto sy = static_cast<std::uint32_t>(std::trunc(y * 1.125));
    for (std::uint32_t x = 0; x < 640; ++x) {
      const std::uint32_t sx = 2 * x;
      const std::size_t at = y * 640 + x;
      ASSERT_EQ(out[at], plain(sx & 0xFF)) << x << "," << y;
      ASSERT_EQ(out[plane + at], plain(sy & 0xFF)) << x << "," << y;
      // Blue carries the high bits of both coordinates, so sampling from a wrong row above 255
      // would show up here.
      ASSERT_EQ(out[2 * plane + at], plain(((sx >> 8) & 0x0F) | (((sy >> 8) & 0x0F) << 4))) << x << "," << y;
    }
  }
}

// The sampling written out pixel by pixel, straight from the formula.
std::vector<float> reference(const std::vector<std::uint8_t>& rgb, std::uint32_t sw, std::uint32_t sh,
                             std::uint32_t dw, std::uint32_t dh, bool imagenet) {
  // ImageNet per-channel mean and standard deviation, in red, green, blue order.
  const float mean[] = {0.485f, 0.456f, 0.406f};
  const float std_dev[] = {0.229f, 0.224f, 0.225f};
  // Each coordinate is one float multiply of x by a float step, truncated; the implementation must
  // round the same way to be bit-identical.
  const float x_step = static_cast<float>(sw) / static_cast<float>(dw);
  const float y_step = static_cast<float>(sh) / static_cast<float>(dh);
  std::vector<float> out(3 * static_cast<std::size_t>(dw) * dh);
  for (std::uint32_t y = 0; y < dh; ++y) {
    for (std::uint32_t x = 0; x < dw; ++x) {
      const std::uint32_t sx = truncate_saturating(static_cast<float>(x) * x_step);
      const std::uint32_t sy = truncate_saturating(static_cast<float>(y) * y_step);
      for (int c = 0; c < 3; ++c) {
        const float unit = static_cast<float>(rgb[(static_cast<std::size_t>(sy) * sw + sx) * 3 + c]) / 255.0f;
        // The output is plane-major: channel, then row, then column.
        out[(static_cast<std::size_t>(c) * dh + y) * dw + x] = imagenet ? (unit - mean[c]) / std_dev[c] : unit;
      }
    }
  }
  return out;
}

// Compares bit patterns, so 0.0 and -0.0 differ and any last-bit rounding gap fails, which a float
// == would let through.
bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i])) return false;
  }
  return true;
}

TEST(ToChwTensor, EverySizeAndBothScalingsAreBitIdenticalToTheFormula) {
  const struct {
    std::uint32_t sw, sh, dw, dh;
  } sizes[] = {
      {640, 480, 640, 640},  // the camera's frame to the detector, rows repeated
      {200, 200, 224, 224},  // a face crop to the head-pose model
      {1920, 1080, 640, 640},
      {7, 3, 5, 9},
      {7, 3, 7, 9},    // every pixel, a width that is no multiple of four
      {10, 4, 5, 4},   // every second pixel
      {1, 1, 3, 2},
      {3000, 10, 2500, 4},  // wider than one block of columns
  };
  for (const auto& s : sizes) {
    // Values over all 256 bytes in every channel.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(s.sw) * s.sh * 3);
    // Stepping by the prime 7919 and dropping three bits varies neighbouring bytes across pixels
    // and channels.
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>((i * 7919) >> 3);
    for (bool imagenet : {false, true}) {
      std::vector<float> out;
      to_chw_tensor(rgb, s.sw, s.sh, s.dw, s.dh, imagenet, out);
      EXPECT_TRUE(same_bits(out, reference(rgb, s.sw, s.sh, s.dw, s.dh, imagenet)))
          << s.sw << "x" << s.sh << " to " << s.dw << "x" << s.dh << (imagenet ? " imagenet" : "");
    }
  }
}

// Each of the 768 values must equal the float formula exactly, in the same order: divide by 255,
// subtract the mean, divide by the deviation. Green runs in the opposite direction.
TEST(ToChwTensor, ImageNetValuesFollowTheFormulaForEveryByte) {
  // One row of 256 pixels holding every byte in every channel, sampled 1:1.
  std::vector<std::uint8_t> rgb(256 * 3);
  for (int i = 0; i < 256; ++i) {
    rgb[i * 3] = static_cast<std::uint8_t>(i);
    rgb[i * 3 + 1] = static_cast<std::uint8_t>(255 - i);
    rgb[i * 3 + 2] = static_cast<std::uint8_t>(i);
  }
  std::vector<float> out;
  to_chw_tensor(rgb, 256, 1, 256, 1, true, out);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(out[i], (static_cast<float>(i) / 255.0f - 0.485f) / 0.229f);
    EXPECT_EQ(out[256 + i], (static_cast<float>(255 - i) / 255.0f - 0.456f) / 0.224f);
    EXPECT_EQ(out[512 + i], (static_cast<float>(i) / 255.0f - 0.406f) / 0.225f);
  }
}

// Shrinking from 32 by 32 to 16 by 16 keeps the vector's storage; only the size changes, so the
// data pointer stays the same.
TEST(ToChwTensor, KeepsTheCallersBufferFromCallToCall) {
  const auto rgb = position_image(64, 48);
  std::vector<float> out;
  to_chw_tensor(rgb, 64, 48, 32, 32, false, out);
  const float* first = out.data();
  to_chw_tensor(rgb, 64, 48, 32, 32, true, out);
  to_chw_tensor(rgb, 64, 48, 16, 16, false, out);
  EXPECT_EQ(out.data(), first);
  EXPECT_EQ(out.size(), 3u * 16 * 16);
}

// With 24 of 48 bytes, 1:1 sampling reads rows 0 and 1 as 255, giving 1.0, and rows 2 and 3 as
// black, giving 0.0. That is indices 0 to 7 of each 16-value plane.
TEST(ToChwTensor, PixelsTheBufferDoesNotHoldReadAsBlack) {
  std::vector<std::uint8_t> rgb(4 * 4 * 3, 255);
  rgb.resize(4 * 2 * 3);  // only the top two rows of a 4 by 4 frame
  std::vector<float> out;
  to_chw_tensor(rgb, 4, 4, 4, 4, false, out);
  for (std::size_t c = 0; c < 3; ++c) {
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(out[c * 16 + i], i < 8 ? 1.0f : 0.0f) << c << " " << i;
  }
  // An empty source still fills a 2 by 2 output, with black; under ImageNet normalisation red
  // becomes -0.485 / 0.229.
  to_chw_tensor({}, 0, 0, 2, 2, true, out);
  EXPECT_EQ(out[0], -0.485f / 0.229f);
  // A zero output width yields an empty tensor.
  to_chw_tensor(rgb, 4, 4, 0, 3, false, out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace veltrane::tracking::pipeline
