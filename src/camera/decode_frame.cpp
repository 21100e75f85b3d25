#include "camera/decode_frame.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>

#include "camera/jpeg_decode.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace veltrane::camera {

namespace {

// The decoded frame's format, as the converting message names it.
constexpr std::string_view decoded_format_name = "RAWRGB";
// The size check's message: the result holds fewer bytes than the announced frame.
constexpr std::string_view short_result_message = "Failed to create buffer";
constexpr std::uint64_t rgb_pixel_bytes = 3;

constexpr std::uint64_t max_bytes = std::numeric_limits<std::uint64_t>::max();

CameraError conversion_error(FrameFormat format, std::string_view message) {
  return CameraError::process_frame(format_name(format), decoded_format_name, message);
}

// a * b, or none when it does not fit in 64 bits.
std::optional<std::uint64_t> product(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > max_bytes / a) return std::nullopt;
  return a * b;
}

std::optional<std::uint64_t> sum(std::optional<std::uint64_t> a, std::optional<std::uint64_t> b) {
  if (!a || !b || *b > max_bytes - *a) return std::nullopt;
  return *a + *b;
}

// How many bytes a packed frame of the format and size takes, as the converters read
// it (none when the count does not fit in 64 bits). YUYV rows are whole pixel pairs;
// NV12 is the luma plane followed by rows of interleaved chroma pairs, one pair per
// 2 by 2 block.
std::optional<std::uint64_t> input_bytes(FrameFormat format, std::uint64_t width, std::uint64_t height) {
  const std::uint64_t pairs_per_row = width / 2 + width % 2;
  switch (format) {
    case FrameFormat::Yuyv:
      return product(pairs_per_row * 4, height);
    case FrameFormat::Nv12:
      return sum(product(width, height), product(pairs_per_row * 2, height / 2 + height % 2));
    case FrameFormat::Gray:
      return product(width, height);
    case FrameFormat::RawRgb:
    case FrameFormat::RawBgr:
      return product(width * rgb_pixel_bytes, height);
    case FrameFormat::Mjpeg:
      break;
  }
  return std::nullopt;
}

// Sizes the output without giving back its capacity, so a steady stream reuses it.
bool size_output(std::vector<std::uint8_t>& pixels, std::uint64_t bytes) {
  if (bytes > pixels.max_size()) return false;
  try {
    pixels.resize(static_cast<std::size_t>(bytes));
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// ITU-R BT.601 limited range, in integers: C = Y - 16, D = U - 128, E = V - 128;
// R = (298C + 409E + 128) >> 8, G = (298C - 100D - 208E + 128) >> 8,
// B = (298C + 516D + 128) >> 8, each clipped to 0..255.
struct Chroma {
  int red;    // 409E + 128
  int green;  // -100D - 208E + 128
  int blue;   // 516D + 128
};

inline Chroma chroma_terms(int u, int v) {
  const int d = u - 128;
  const int e = v - 128;
  return {409 * e + 128, -100 * d - 208 * e + 128, 516 * d + 128};
}

inline std::uint8_t clip(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

inline void put_pixel(std::uint8_t* out, int y, const Chroma& chroma) {
  const int luma = 298 * (y - 16);
  out[0] = clip((luma + chroma.red) >> 8);
  out[1] = clip((luma + chroma.green) >> 8);
  out[2] = clip((luma + chroma.blue) >> 8);
}

#if defined(__SSE2__)
// Eight pixels of the formula at once, exact: the products and sums in 32 bits, the
// shift arithmetic, and the clip done by saturating packs. `luma` holds the eight Y
// values and `chroma` the four U V pairs that serve them (each pair two pixels
// side by side), all as 16-bit lanes. Writes 24 bytes of RGB at `out` and 2 more
// bytes after them, which the caller's next pixels overwrite.
inline void convert_eight(__m128i luma, __m128i chroma, std::uint8_t* out) {
  const __m128i c = _mm_sub_epi16(luma, _mm_set1_epi16(16));
  const __m128i de = _mm_sub_epi16(chroma, _mm_set1_epi16(128));  // D E per pair
  const __m128i round = _mm_set1_epi32(128);
  // 298C for each pixel, in 32 bits.
  const __m128i product_low = _mm_mullo_epi16(c, _mm_set1_epi16(298));
  const __m128i product_high = _mm_mulhi_epi16(c, _mm_set1_epi16(298));
  const __m128i luma_0to3 = _mm_unpacklo_epi16(product_low, product_high);
  const __m128i luma_4to7 = _mm_unpackhi_epi16(product_low, product_high);
  // One channel: its chroma term per pair (D and E weighted, plus 128) shared by the
  // pair's two pixels, added to the luma, shifted and clipped to 16-bit lanes 0..255.
  auto channel = [&](short d_weight, short e_weight) {
    const __m128i term = _mm_add_epi32(_mm_madd_epi16(de, _mm_set_epi16(e_weight, d_weight, e_weight, d_weight,
                                                                          e_weight, d_weight, e_weight, d_weight)),
                                       round);
    const __m128i low = _mm_srai_epi32(_mm_add_epi32(luma_0to3, _mm_unpacklo_epi32(term, term)), 8);
    const __m128i high = _mm_srai_epi32(_mm_add_epi32(luma_4to7, _mm_unpackhi_epi32(term, term)), 8);
    return _mm_packs_epi32(low, high);
  };
  const __m128i red = channel(0, 409);
  const __m128i green = channel(-100, -208);
  const __m128i blue = channel(516, 0);

  // Clip to bytes and interleave: R G per 16 bits, then R G B 0 per 32 bits.
  const __m128i red_green = _mm_packus_epi16(red, green);  // R0..R7 G0..G7
  const __m128i blue_bytes = _mm_packus_epi16(blue, _mm_setzero_si128());
  const __m128i rg = _mm_unpacklo_epi8(red_green, _mm_srli_si128(red_green, 8));
  const __m128i b0 = _mm_unpacklo_epi8(blue_bytes, _mm_setzero_si128());
  const __m128i pixels_0to3 = _mm_unpacklo_epi16(rg, b0);
  const __m128i pixels_4to7 = _mm_unpackhi_epi16(rg, b0);
  // Two R G B 0 pixels per 64 bits become six bytes: the second moves down over the 0.
  const __m128i low_three_bytes = _mm_set1_epi64x(0xFFFFFF);
  auto squeeze = [&](__m128i four) {
    return _mm_or_si128(_mm_and_si128(four, low_three_bytes), _mm_slli_epi64(_mm_srli_epi64(four, 32), 24));
  };
  const __m128i first = squeeze(pixels_0to3);
  const __m128i second = squeeze(pixels_4to7);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), first);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 6), _mm_srli_si128(first, 8));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 12), second);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 18), _mm_srli_si128(second, 8));
}
#endif

// `pairs` YUYV pixel pairs (Y0 U Y1 V) into `pairs` * 2 RGB pixels.
void yuyv_pairs(const std::uint8_t* in, std::uint8_t* out, std::size_t pairs) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Four pairs at a time while a pair remains after them to take the 2 spare bytes.
  const __m128i low_bytes = _mm_set1_epi16(0x00FF);
  for (; i + 4 < pairs; i += 4, in += 8 * 2, out += 8 * 3) {
    const __m128i yuyv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    convert_eight(_mm_and_si128(yuyv, low_bytes), _mm_srli_epi16(yuyv, 8), out);
  }
#endif
  for (; i < pairs; ++i, in += 4, out += 6) {
    const Chroma chroma = chroma_terms(in[1], in[3]);
    put_pixel(out, in[0], chroma);
    put_pixel(out + 3, in[2], chroma);
  }
}

void yuyv_to_rgb(const std::uint8_t* in, std::uint8_t* out, std::size_t width, std::size_t height) {
  if (width % 2 == 0) {
    // Rows follow each other without a gap on either side: one run over the frame.
    yuyv_pairs(in, out, width / 2 * height);
    return;
  }
  const std::size_t pairs = width / 2;
  for (std::size_t row = 0; row < height; ++row) {
    yuyv_pairs(in, out, pairs);
    in += pairs * 4;
    out += pairs * 6;
    // The last pixel of an odd row has its pair's second half unused.
    put_pixel(out, in[0], chroma_terms(in[1], in[3]));
    in += 4;
    out += 3;
  }
}

void nv12_to_rgb(const std::uint8_t* in, std::uint8_t* out, std::size_t width, std::size_t height) {
  if (width == 0) return;
  const std::uint8_t* chroma_plane = in + width * height;
  const std::size_t chroma_row_bytes = (width / 2 + width % 2) * 2;
  for (std::size_t row = 0; row < height; ++row) {
    const std::uint8_t* luma = in + row * width;
    const std::uint8_t* chroma = chroma_plane + row / 2 * chroma_row_bytes;
    std::uint8_t* rgb = out + row * width * 3;
    std::size_t x = 0;
#if defined(__SSE2__)
    // The 2 spare bytes of a group land on the next pixel, or on the next row's
    // first, written after; the last row keeps a pixel after its last group.
    const std::size_t last_group = row + 1 < height ? width : width - 1;
    const __m128i zero = _mm_setzero_si128();
    for (; x + 8 <= last_group; x += 8, chroma += 8, rgb += 24) {
      const __m128i y = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(luma + x));
      const __m128i uv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(chroma));
      convert_eight(_mm_unpacklo_epi8(y, zero), _mm_unpacklo_epi8(uv, zero), rgb);
    }
#endif
    for (; x + 1 < width; x += 2, chroma += 2, rgb += 6) {
      const Chroma terms = chroma_terms(chroma[0], chroma[1]);
      put_pixel(rgb, luma[x], terms);
      put_pixel(rgb + 3, luma[x + 1], terms);
    }
    if (x < width) put_pixel(rgb, luma[x], chroma_terms(chroma[0], chroma[1]));
  }
}

void gray_to_rgb(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) {
  for (std::size_t i = 0; i < pixels; ++i, out += 3) out[0] = out[1] = out[2] = in[i];
}

void bgr_to_rgb(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) {
  for (std::size_t i = 0; i < pixels; ++i, in += 3, out += 3) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
  }
}

}  // namespace

std::expected<void, CameraError> decode_frame(const CapturedFrame& frame, RgbFrame& out) {
  out.width = 0;
  out.height = 0;
  const std::optional<std::uint64_t> frame_bytes =
      product(std::uint64_t{frame.width} * frame.height, rgb_pixel_bytes);

  if (frame.format == FrameFormat::Mjpeg) {
    if (auto decoded = decode_jpeg(frame.bytes, out.pixels); !decoded) {
      return std::unexpected(conversion_error(frame.format, decoded.error()));
    }
    if (!frame_bytes || out.pixels.size() < *frame_bytes) {
      return std::unexpected(conversion_error(frame.format, short_result_message));
    }
  } else {
    // A frame shorter than its announced size would give a short result: nothing is
    // converted and the size check fails, as it would after converting.
    const std::optional<std::uint64_t> needed = input_bytes(frame.format, frame.width, frame.height);
    if (!needed || !frame_bytes || frame.bytes.size() < *needed || !size_output(out.pixels, *frame_bytes)) {
      return std::unexpected(conversion_error(frame.format, short_result_message));
    }
    const std::uint8_t* in = frame.bytes.data();
    std::uint8_t* rgb = out.pixels.data();
    const std::size_t width = frame.width;
    const std::size_t height = frame.height;
    switch (frame.format) {
      case FrameFormat::Yuyv:
        yuyv_to_rgb(in, rgb, width, height);
        break;
      case FrameFormat::Nv12:
        nv12_to_rgb(in, rgb, width, height);
        break;
      case FrameFormat::Gray:
        gray_to_rgb(in, rgb, width * height);
        break;
      case FrameFormat::RawRgb:
        if (*frame_bytes != 0) std::memcpy(rgb, in, static_cast<std::size_t>(*frame_bytes));
        break;
      case FrameFormat::RawBgr:
        bgr_to_rgb(in, rgb, width * height);
        break;
      case FrameFormat::Mjpeg:
        break;
    }
  }
  out.width = frame.width;
  out.height = frame.height;
  return {};
}

}  // namespace veltrane::camera
