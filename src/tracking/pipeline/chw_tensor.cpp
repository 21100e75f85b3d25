#include "tracking/pipeline/chw_tensor.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace veltrane::tracking::pipeline {
namespace {

constexpr float byte_range = 255.0f;
// ImageNet statistics of the red, green and blue channels.
constexpr std::array<float, 3> imagenet_mean{0.485f, 0.456f, 0.406f};
constexpr std::array<float, 3> imagenet_std{0.229f, 0.224f, 0.225f};

// Every byte's value for each channel, computed once with the formula itself, so the
// sampling loop looks values up and every result stays bit-identical to it.
using ChannelTables = std::array<std::array<float, 256>, 3>;

ChannelTables make_tables(bool imagenet) {
  ChannelTables tables{};
  for (std::size_t channel = 0; channel < 3; ++channel) {
    for (std::size_t byte = 0; byte < 256; ++byte) {
      const float unit = static_cast<float>(byte) / byte_range;
      tables[channel][byte] = imagenet ? (unit - imagenet_mean[channel]) / imagenet_std[channel] : unit;
    }
  }
  return tables;
}

const ChannelTables& channel_tables(bool imagenet) {
  static const ChannelTables plain = make_tables(false);
  static const ChannelTables normalised = make_tables(true);
  return imagenet ? normalised : plain;
}

// Source columns are looked up per block of destination columns, so the table lives
// on the stack whatever the width.
constexpr std::uint32_t column_block = 2048;

std::uint32_t source_index(std::uint32_t destination, float step, std::uint32_t source_size) {
  const float product = static_cast<float>(destination) * step;
  // Rounding can never carry a product past the last pixel for real sizes; the clamp
  // keeps every read inside the frame whatever the sizes.
  return std::min(truncate_saturating(product), source_size - 1);
}

// The byte offset of the n-th sampled pixel in its source row: from the column table
// in general, and fixed multiples when the columns are every pixel or every second
// one (a frame as wide as the tensor, or twice as wide), which saves a load per pixel.
struct ColumnTable {
  const std::size_t* columns;
  std::size_t operator()(std::uint32_t n) const { return columns[n]; }
};
template <std::size_t Stride>
struct EveryNthColumn {
  std::size_t operator()(std::uint32_t n) const { return static_cast<std::size_t>(n) * Stride; }
};

// Samples one destination row of `count` pixels from `row` into the three planes.
template <class Columns>
void sample_row(const std::uint8_t* row, Columns column, std::uint32_t count, const ChannelTables& tables,
                float* __restrict red, float* __restrict green, float* __restrict blue) {
  std::uint32_t i = 0;
#if defined(__SSE2__)
  // Four pixels at a time, their looked-up values stored four at once: whole 16-byte
  // stores keep the loop close to the speed of the memory writes alone.
  for (; i + 4 <= count; i += 4) {
    const std::uint8_t* p0 = row + column(i);
    const std::uint8_t* p1 = row + column(i + 1);
    const std::uint8_t* p2 = row + column(i + 2);
    const std::uint8_t* p3 = row + column(i + 3);
    _mm_storeu_ps(red + i, _mm_setr_ps(tables[0][p0[0]], tables[0][p1[0]], tables[0][p2[0]], tables[0][p3[0]]));
    _mm_storeu_ps(green + i, _mm_setr_ps(tables[1][p0[1]], tables[1][p1[1]], tables[1][p2[1]], tables[1][p3[1]]));
    _mm_storeu_ps(blue + i, _mm_setr_ps(tables[2][p0[2]], tables[2][p1[2]], tables[2][p2[2]], tables[2][p3[2]]));
  }
#endif
  for (; i < count; ++i) {
    const std::uint8_t* pixel = row + column(i);
    red[i] = tables[0][pixel[0]];
    green[i] = tables[1][pixel[1]];
    blue[i] = tables[2][pixel[2]];
  }
}

// The same for a row that samples every pixel, the camera's usual case: four pixels
// are twelve bytes, read as three little-endian words
//   w0 = r0 g0 b0 r1, w1 = g1 b1 r2 g2, w2 = b2 r3 g3 b3,
// which takes a third of the loads of reading them byte by byte.
void sample_every_pixel(const std::uint8_t* row, std::uint32_t count, const ChannelTables& tables,
                        float* __restrict red, float* __restrict green, float* __restrict blue) {
  std::uint32_t i = 0;
#if defined(__SSE2__)
  const auto& r = tables[0];
  const auto& g = tables[1];
  const auto& b = tables[2];
  for (; i + 4 <= count; i += 4) {
    const std::uint8_t* p = row + static_cast<std::size_t>(i) * 3;
    std::uint32_t w0;
    std::uint32_t w1;
    std::uint32_t w2;
    std::memcpy(&w0, p, 4);
    std::memcpy(&w1, p + 4, 4);
    std::memcpy(&w2, p + 8, 4);
    _mm_storeu_ps(red + i, _mm_setr_ps(r[w0 & 0xFF], r[w0 >> 24], r[(w1 >> 16) & 0xFF], r[(w2 >> 8) & 0xFF]));
    _mm_storeu_ps(green + i, _mm_setr_ps(g[(w0 >> 8) & 0xFF], g[w1 & 0xFF], g[w1 >> 24], g[(w2 >> 16) & 0xFF]));
    _mm_storeu_ps(blue + i, _mm_setr_ps(b[(w0 >> 16) & 0xFF], b[(w1 >> 8) & 0xFF], b[w2 & 0xFF], b[w2 >> 24]));
  }
#endif
  if (i < count) {
    sample_row(row + static_cast<std::size_t>(i) * 3, EveryNthColumn<3>{}, count - i, tables, red + i, green + i,
               blue + i);
  }
}

}  // namespace

void to_chw_tensor(std::span<const std::uint8_t> rgb, std::uint32_t src_width, std::uint32_t src_height,
                   std::uint32_t dst_width, std::uint32_t dst_height, bool imagenet, std::vector<float>& out) {
  const std::size_t plane = static_cast<std::size_t>(dst_width) * dst_height;
  out.resize(plane * 3);
  if (plane == 0) return;
  const ChannelTables& tables = channel_tables(imagenet);
  float* const red = out.data();
  float* const green = red + plane;
  float* const blue = green + plane;

  const bool complete = src_width > 0 && src_height > 0 && rgb.size() / 3 / src_width >= src_height;
  if (!complete) {
    // A frame shorter than its size says: what it lacks reads as black. Rare and
    // never the camera's normal case, so it takes the plain per-pixel way.
    const float x_step = static_cast<float>(src_width) / static_cast<float>(dst_width);
    const float y_step = static_cast<float>(src_height) / static_cast<float>(dst_height);
    for (std::uint32_t y = 0; y < dst_height; ++y) {
      const std::uint64_t sy = truncate_saturating(static_cast<float>(y) * y_step);
      for (std::uint32_t x = 0; x < dst_width; ++x) {
        const std::uint64_t sx = truncate_saturating(static_cast<float>(x) * x_step);
        const std::uint64_t pixel = sy * src_width + sx;
        const bool present = sx < src_width && sy < src_height && pixel < rgb.size() / 3;
        const std::size_t offset = present ? static_cast<std::size_t>(pixel) * 3 : 0;
        const std::size_t at = static_cast<std::size_t>(y) * dst_width + x;
        red[at] = tables[0][present ? rgb[offset] : 0];
        green[at] = tables[1][present ? rgb[offset + 1] : 0];
        blue[at] = tables[2][present ? rgb[offset + 2] : 0];
      }
    }
    return;
  }

  const float x_step = static_cast<float>(src_width) / static_cast<float>(dst_width);
  const float y_step = static_cast<float>(src_height) / static_cast<float>(dst_height);
  const std::size_t src_stride = static_cast<std::size_t>(src_width) * 3;
  std::array<std::size_t, column_block> columns;  // byte offset of each sampled pixel in its row

  for (std::uint32_t x0 = 0; x0 < dst_width; x0 += column_block) {
    const std::uint32_t count = std::min(column_block, dst_width - x0);
    for (std::uint32_t i = 0; i < count; ++i) {
      columns[i] = static_cast<std::size_t>(source_index(x0 + i, x_step, src_width)) * 3;
    }
    // 1 or 2 when the formula picked exactly every pixel or every second one.
    const auto columns_every = [&](std::size_t step) {
      for (std::uint32_t i = 0; i < count; ++i) {
        if (columns[i] != (static_cast<std::size_t>(x0) + i) * 3 * step) return false;
      }
      return true;
    };
    const std::uint32_t column_step = columns_every(1) ? 1 : columns_every(2) ? 2 : 0;
    std::uint32_t previous_row = 0;
    for (std::uint32_t y = 0; y < dst_height; ++y) {
      const std::uint32_t sy = source_index(y, y_step, src_height);
      const std::size_t at = static_cast<std::size_t>(y) * dst_width + x0;
      if (y > 0 && sy == previous_row) {
        // Upscaling repeats a source row: the row above already holds these values.
        std::memcpy(red + at, red + at - dst_width, count * sizeof(float));
        std::memcpy(green + at, green + at - dst_width, count * sizeof(float));
        std::memcpy(blue + at, blue + at - dst_width, count * sizeof(float));
        continue;
      }
      previous_row = sy;
      const std::uint8_t* row = rgb.data() + static_cast<std::size_t>(sy) * src_stride;
      switch (column_step) {
        case 1:
          sample_every_pixel(row + static_cast<std::size_t>(x0) * 3, count, tables, red + at, green + at, blue + at);
          break;
        case 2:
          sample_row(row + static_cast<std::size_t>(x0) * 6, EveryNthColumn<6>{}, count, tables, red + at, green + at,
                     blue + at);
          break;
        default:
          sample_row(row, ColumnTable{columns.data()}, count, tables, red + at, green + at, blue + at);
      }
    }
  }
}

}  // namespace veltrane::tracking::pipeline
