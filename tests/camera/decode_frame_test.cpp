/*
 * Tests decode_frame, which fills an RgbFrame with packed 8-bit RGB from a CapturedFrame of a
 * given format, or returns a CameraError. The YUYV and NV12 converters are checked against a plain
 * BT.601 integer formula, YUYV exhaustively and NV12 at several odd and even sizes. Further tests
 * cover gray, RGB and BGR copies, byte-count checks, extreme announced sizes and reuse of the
 * output buffer across frames. MJPEG frames built with make_frame go through libjpeg, covering
 * truncated data, fatal library errors and images smaller or larger than announced.
 */
#include "camera/decode_frame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "support/scripted_camera.h"

namespace veltrane::camera {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Bytes = std::vector<std::uint8_t>;

CapturedFrame captured(std::uint32_t w, std::uint32_t h, FrameFormat format, const Bytes& bytes) {
  return {w, h, format, bytes};
}

// Each call decodes into a fresh RgbFrame and returns either that frame or decode_frame's error.
std::expected<RgbFrame, CameraError> decode(std::uint32_t w, std::uint32_t h, FrameFormat format, const Bytes& bytes) {
  RgbFrame out;
  if (auto decoded = decode_frame(captured(w, h, format, bytes), out); !decoded) return std::unexpected(decoded.error());
  return out;
}

Bytes first_bytes(const RgbFrame& frame) {
  // Only width*height*3 bytes are compared, since the pixel buffer may be longer than the image; a
  // test below only requires it to be at least that size.
  return Bytes(frame.pixels.begin(), frame.pixels.begin() + std::ptrdiff_t{frame.width} * frame.height * 3);
}

// Smooth ramps in both directions, so that rows, columns and channels matter.
Bytes picture(std::uint32_t w, std::uint32_t h) {
  Bytes rgb;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      // The ramps divide by w-1, h-1 and w+h-2, so both sizes must be at least 2.
      rgb.push_back(static_cast<std::uint8_t>(x * 255 / (w - 1)));
      rgb.push_back(static_cast<std::uint8_t>(y * 255 / (h - 1)));
      rgb.push_back(static_cast<std::uint8_t>((x + y) * 255 / (w + h - 2)));
    }
  }
  return rgb;
}

double mean_difference(const Bytes& a, const Bytes& b) {
  double sum = 0;
  // The bytes promote to int, so the difference can be negative before abs. b must be at least as
  // long as a.
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
  return sum / static_cast<double>(a.size());
}

// Where the entropy-coded data begins: after the start-of-scan marker.
std::size_t scan_start(const Bytes& jpeg) {
  // The scan starts after the first 0xFF 0xDA pair. With no such pair, the result is jpeg.size(),
  // which the truncation test asserts it is not.
  for (std::size_t i = 0; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) return i + 2;
  }
  return jpeg.size();
}

// --- the converters

TEST(DecodeFrame, YuyvFollowsTheBt601FormulaWithEachChromaPairServingTwoPixels) {
  // Y0 U Y1 V per pixel pair.
  const Bytes yuyv = {16, 128, 235, 128,  // black, white
                      81, 90, 145, 240,   // saturated red, then the same chroma with more luma
                      145, 54, 0, 34,     // green; luma 0 under the same chroma
                      255, 255, 100, 255, // every channel driven past 255 where it can be
                      100, 100, 128, 150};
  // Ten pixels take five 4-byte groups. Worked through for Y 81, U 90, V 240: c=65, d=-38, e=112.
  // Red is (19370+45808+128)>>8=255, green is (19370+3800-23296+128)>>8=0, and blue is
  // (19370-19608+128)>>8=-1, clipped to 0. With Y 145 the same chroma gives 255, 74, 74.
  const auto frame = decode(10, 1, FrameFormat::Yuyv, yuyv);
  ASSERT_TRUE(frame) << frame.error().text();
  EXPECT_THAT(first_bytes(*frame), ElementsAreArray<std::uint8_t>({
                                       0, 0, 0, 255, 255, 255,      //
                                       255, 0, 0, 255, 74, 74,      //
                                       0, 255, 1, 0, 87, 0,         //
                                       255, 125, 255, 255, 0, 255,  //
                                       133, 91, 41, 166, 123, 74,   //
                                   }));
}

// The BT.601 integer formula written out plainly, for checking every value.
std::array<std::uint8_t, 3> bt601(int y, int u, int v) {
  // The +128 rounds before the shift by 8. A right shift of a negative int floors, and the clip
  // then holds each channel to 0..255.
  const int c = y - 16, d = u - 128, e = v - 128;
  auto clip = [](int x) { return static_cast<std::uint8_t>(std::clamp(x, 0, 255)); };
  return {clip((298 * c + 409 * e + 128) >> 8), clip((298 * c - 100 * d - 208 * e + 128) >> 8),
          clip((298 * c + 516 * d + 128) >> 8)};
}

TEST(DecodeFrame, YuyvMatchesTheFormulaForEveryLumaAndChroma) {
  // One row per chroma pair, its 128 pixel pairs carrying every luma.
  constexpr std::uint32_t width = 256, height = 256 * 256;
  // 256 by 65536 pixels is 32 MiB of YUYV and 48 MiB of RGB. Each 256-pixel row is one (U, V)
  // combination, with every luma from 0 to 255 in order.
  Bytes yuyv(std::size_t{width} * height * 2);
  std::uint8_t* pair = yuyv.data();
  for (int u = 0; u < 256; ++u) {
    for (int v = 0; v < 256; ++v) {
      for (int y = 0; y < 256; y += 2, pair += 4) {
        pair[0] = std::uint8_t(y);
        pair[1] = std::uint8_t(u);
        pair[2] = std::uint8_t(y + 1);
        pair[3] = std::uint8_t(v);
      }
    }
  }
  const auto frame = decode(width, height, FrameFormat::Yuyv, yuyv);
  ASSERT_TRUE(frame);
  std::size_t wrong = 0;
  const std::uint8_t* rgb = frame->pixels.data();
  for (int u = 0; u < 256; ++u) {
    for (int v = 0; v < 256; ++v) {
      // The output is read in the order the input was written, since the rows are contiguous, 3
      // bytes per pixel.
      for (int y = 0; y < 256; ++y, rgb += 3) {
        const auto expected = bt601(y, u, v);
        // Every mismatch is counted, but only the first five are reported one by one.
        if (!std::equal(expected.begin(), expected.end(), rgb) && wrong++ < 5) {
          ADD_FAILURE() << "Y " << y << " U " << u << " V " << v;
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0u);
}

TEST(DecodeFrame, Nv12MatchesTheFormulaAtEverySize) {
  std::uint32_t seed = 7;
  // A linear congruential generator gives repeatable pseudo-random bytes for both planes.
  auto next = [&] { return static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 23); };
  // The sizes include an odd width, an odd height and a single row.
  for (const auto& [width, height] : {std::pair{64u, 8u}, std::pair{37u, 11u}, std::pair{9u, 2u}, std::pair{8u, 1u}}) {
    // Each chroma row holds (width+1)/2 U V pairs, and there are (height+1)/2 such rows. A width
    // of 37, for instance, gives 19 pairs, or 38 bytes per chroma row.
    const std::size_t pairs = (width + 1) / 2, chroma_rows = (height + 1) / 2;
    Bytes nv12(std::size_t{width} * height + pairs * 2 * chroma_rows);
    for (auto& byte : nv12) byte = next();
    const auto frame = decode(width, height, FrameFormat::Nv12, nv12);
    ASSERT_TRUE(frame);
    for (std::uint32_t row = 0; row < height; ++row) {
      for (std::uint32_t x = 0; x < width; ++x) {
        // Pixel (x, row) takes pair x/2 of chroma row row/2. For width 37, x=36 takes pair 18, the
        // partial pair at the row's end.
        const std::uint8_t* uv = nv12.data() + std::size_t{width} * height + (row / 2 * pairs + x / 2) * 2;
        const auto expected = bt601(nv12[row * width + x], uv[0], uv[1]);
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), frame->pixels.data() + (row * width + x) * 3))
            << width << "x" << height << " at " << x << "," << row;
      }
    }
  }
}

TEST(DecodeFrame, Nv12ChromaPairServesItsTwoByTwoBlock) {
  // 4 by 2 luma plane, then one interleaved U V pair per 2 by 2 block.
  const Bytes nv12 = {16, 235, 81, 145,   //
                      128, 100, 145, 81,  //
                      128, 128, 90, 240};
  // The chroma pairs are (128,128) for the left 2 by 2 block and (90,240) for the right one. Pixel
  // (0,1) has luma 128 and neutral chroma: 298*112+128=33504, and 33504>>8=130, giving gray 130.
  const auto frame = decode(4, 2, FrameFormat::Nv12, nv12);
  ASSERT_TRUE(frame) << frame.error().text();
  EXPECT_THAT(first_bytes(*frame), ElementsAreArray<std::uint8_t>({
                                       0, 0, 0, 255, 255, 255, 255, 0, 0, 255, 74, 74,         //
                                       130, 130, 130, 98, 98, 98, 255, 74, 74, 255, 0, 0,  //
                                   }));
}

TEST(DecodeFrame, OddSizesUseTheChromaOfTheirPartialPair) {
  // 3 by 3 NV12: the third column and the third row take the second pair and row.
  const Bytes nv12 = {16, 16, 81, 16, 16, 81, 81, 81, 81, 128, 128, 90, 240, 90, 240, 90, 240};
  // The luma plane is 9 bytes, followed by two chroma rows of two pairs each. The neutral pair
  // serves only the top-left block, so pixel (0,0) with luma 16 is black. Pixels (2,0), (0,2) and
  // (2,2) all have luma 81 under chroma (90,240), so they are red.
  const auto grid = decode(3, 3, FrameFormat::Nv12, nv12);
  ASSERT_TRUE(grid) << grid.error().text();
  const Bytes red = {255, 0, 0};
  const Bytes black = {0, 0, 0};
  auto pixel = [&](int x, int y) { return Bytes(grid->pixels.begin() + (y * 3 + x) * 3, grid->pixels.begin() + (y * 3 + x) * 3 + 3); };
  EXPECT_EQ(pixel(0, 0), black);
  EXPECT_EQ(pixel(2, 0), red);
  EXPECT_EQ(pixel(0, 2), red);
  EXPECT_EQ(pixel(2, 2), red);

  // 3 by 1 YUYV: the row ends in a whole pair whose second luma is unused.
  const auto row = decode(3, 1, FrameFormat::Yuyv, {16, 128, 235, 128, 81, 90, 0, 240});
  ASSERT_TRUE(row) << row.error().text();
  EXPECT_THAT(first_bytes(*row), ElementsAreArray<std::uint8_t>({0, 0, 0, 255, 255, 255, 255, 0, 0}));
}

TEST(DecodeFrame, GrayRgbAndBgrArriveAsRgb) {
  // Gray copies each byte into all three channels, RGB copies as is, and BGR swaps the first and
  // third bytes of each pixel.
  const auto gray = decode(2, 1, FrameFormat::Gray, {10, 200});
  ASSERT_TRUE(gray);
  EXPECT_THAT(first_bytes(*gray), ElementsAreArray<std::uint8_t>({10, 10, 10, 200, 200, 200}));

  const auto rgb = decode(2, 1, FrameFormat::RawRgb, {1, 2, 3, 4, 5, 6});
  ASSERT_TRUE(rgb);
  EXPECT_THAT(first_bytes(*rgb), ElementsAreArray<std::uint8_t>({1, 2, 3, 4, 5, 6}));

  const auto bgr = decode(2, 1, FrameFormat::RawBgr, {1, 2, 3, 4, 5, 6});
  ASSERT_TRUE(bgr);
  EXPECT_THAT(first_bytes(*bgr), ElementsAreArray<std::uint8_t>({3, 2, 1, 6, 5, 4}));
}

TEST(DecodeFrame, AShortFrameFailsTheSizeCheckAndExtraBytesAreIgnored) {
  struct Case {
    FrameFormat format;
    std::size_t bytes;  // of a 4 by 2 frame
  };
  // These are the exact byte counts of a 4 by 2 frame: YUYV 2 per pixel, NV12 8 luma plus one
  // 4-byte chroma row, gray 1 per pixel, RGB and BGR 3 per pixel.
  for (const Case c : {Case{FrameFormat::Yuyv, 16}, Case{FrameFormat::Nv12, 12}, Case{FrameFormat::Gray, 8},
                       Case{FrameFormat::RawRgb, 24}, Case{FrameFormat::RawBgr, 24}}) {
    const std::string name(format_name(c.format));
    // One byte short fails with kind ProcessFrame, and 7 extra bytes are accepted.
    const auto short_frame = decode(4, 2, c.format, Bytes(c.bytes - 1, 128));
    ASSERT_FALSE(short_frame) << name;
    EXPECT_EQ(short_frame.error().text(), "Could not process frame " + name + " to RAWRGB: Failed to create buffer");
    EXPECT_EQ(short_frame.error().kind(), CameraError::Kind::ProcessFrame);

    const auto long_frame = decode(4, 2, c.format, Bytes(c.bytes + 7, 128));
    ASSERT_TRUE(long_frame) << name;
    EXPECT_EQ(long_frame->width, 4u);
    EXPECT_EQ(long_frame->height, 2u);
    EXPECT_GE(long_frame->pixels.size(), 24u);
  }
}

TEST(DecodeFrame, AnEnormousAnnouncedSizeFailsWithoutAllocating) {
  for (const FrameFormat format : {FrameFormat::Yuyv, FrameFormat::Nv12, FrameFormat::Gray, FrameFormat::RawRgb,
                                   FrameFormat::RawBgr, FrameFormat::Mjpeg}) {
    // The byte count that 0xFFFFFFFF by 0xFFFFFFFF implies is far beyond 64 bytes. Only the
    // message prefix is checked, since each format, MJPEG included, may fail differently.
    const auto frame = decode(0xFFFFFFFF, 0xFFFFFFFF, format, Bytes(64, 0));
    ASSERT_FALSE(frame) << format_name(format);
    EXPECT_THAT(frame.error().text(), StartsWith("Could not process frame " + std::string(format_name(format))));
  }
}

TEST(DecodeFrame, AnEmptyAnnouncedSizeIsAnEmptyImageHoweverLongItsOtherSide) {
  for (const FrameFormat format : {FrameFormat::Yuyv, FrameFormat::Nv12, FrameFormat::Gray, FrameFormat::RawRgb,
                                   FrameFormat::RawBgr}) {
    for (const auto& [width, height] : {std::pair{0u, 0xFFFFFFFFu}, std::pair{0xFFFFFFFFu, 0u}}) {
      // A zero side makes the required byte count zero, so 12 bytes suffice. The announced sizes
      // are kept as given, even the huge one.
      const auto frame = decode(width, height, format, Bytes(12, 0));
      ASSERT_TRUE(frame) << format_name(format);
      EXPECT_EQ(frame->width, width);
      EXPECT_EQ(frame->height, height);
    }
  }
}

TEST(DecodeFrame, TheSameBufferServesEveryFrameOfASteadyStream) {
  const ScriptedFrame yuyv = make_frame(FrameFormat::Yuyv, 64, 48, picture(64, 48));
  RgbFrame out;
  // Decoding a second frame of the same size into the same RgbFrame must leave its pixel storage
  // in place.
  ASSERT_TRUE(decode_frame(captured(64, 48, FrameFormat::Yuyv, yuyv.bytes), out));
  const std::uint8_t* buffer = out.pixels.data();
  ASSERT_TRUE(decode_frame(captured(64, 48, FrameFormat::Yuyv, yuyv.bytes), out));
  EXPECT_EQ(out.pixels.data(), buffer);
}

// --- MJPEG through libjpeg

TEST(DecodeMjpeg, AFrameDecodesToItsPicture) {
  const Bytes source = picture(48, 32);
  const ScriptedFrame jpeg = make_frame(FrameFormat::Mjpeg, 48, 32, source);
  ASSERT_FALSE(jpeg.bytes.empty());
  const auto frame = decode(48, 32, FrameFormat::Mjpeg, jpeg.bytes);
  ASSERT_TRUE(frame) << frame.error().text();
  EXPECT_EQ(frame->pixels.size(), 48u * 32 * 3);
  // Lossy, but a wrong channel order or row layout would be far off.
  EXPECT_LT(mean_difference(frame->pixels, source), 3.0);
}

TEST(DecodeMjpeg, ATruncatedFrameDecodesItsUpperPart) {
  const Bytes source = picture(64, 64);
  const Bytes whole = make_frame(FrameFormat::Mjpeg, 64, 64, source).bytes;
  const auto reference = decode(64, 64, FrameFormat::Mjpeg, whole);
  ASSERT_TRUE(reference);
  const std::size_t scan = scan_start(whole);
  ASSERT_LT(scan, whole.size());
  // The cut points are three quarters and halfway into the entropy-coded data, and the whole frame
  // minus its last two bytes, where a JPEG's end-of-image marker sits.
  for (const std::size_t kept : {scan + (whole.size() - scan) * 3 / 4, scan + (whole.size() - scan) / 2, whole.size() - 2}) {
    const auto cut = decode(64, 64, FrameFormat::Mjpeg, Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(kept)));
    ASSERT_TRUE(cut) << kept << ": " << cut.error().text();
    EXPECT_EQ(cut->pixels.size(), 64u * 64 * 3);
    // The first eight rows are coded well before the cut.
    EXPECT_TRUE(std::equal(cut->pixels.begin(), cut->pixels.begin() + 64 * 8 * 3, reference->pixels.begin())) << kept;
  }
}

TEST(DecodeMjpeg, FatalLibraryErrorsFailTheFrameAndTheNextFrameDecodes) {
  const Bytes good = make_frame(FrameFormat::Mjpeg, 16, 16, picture(16, 16)).bytes;
  Bytes bad_marker = good;
  // Two bytes inserted at offset 2 follow the start-of-image marker directly.
  bad_marker.insert(bad_marker.begin() + 2, {0xFF, 0x02});  // a reserved marker right after the start of image
  struct Case {
    const char* what;
    Bytes bytes;
    const char* library_text;
  };
  const std::vector<Case> cases = {
      {"undecodable marker", bad_marker, "Unsupported marker type 0x02"},
      {"no start of image", Bytes{0x12, 0x34, 0x56}, "Not a JPEG file: starts with 0x12 0x34"},
      {"no bytes at all", Bytes{}, "Not a JPEG file: starts with 0xff 0xd9"},
      // An APP1 segment whose length runs past the frame: skipping it is fatal.
      {"skip past the end", Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0x7F, 0xFF, 1, 2, 3}, "Premature end of input file"},
  };
  RgbFrame out;
  for (const Case& c : cases) {
    // The same RgbFrame is reused after each failure, to show a failed decode does not block the
    // next one.
    const auto decoded = decode_frame(captured(16, 16, FrameFormat::Mjpeg, c.bytes), out);
    ASSERT_FALSE(decoded) << c.what;
    EXPECT_EQ(decoded.error().text(),
              std::string("Could not process frame MJPEG to RAWRGB: libjpeg fatal error: ") + c.library_text)
        << c.what;
    // The process goes on, and so does decoding.
    EXPECT_TRUE(decode_frame(captured(16, 16, FrameFormat::Mjpeg, good), out)) << c.what;
  }
}

TEST(DecodeMjpeg, TablesWithoutAnImageAreNoImage) {
  // The DQT length 0x0043 covers the 2-byte length, the precision and table-id byte, and 64
  // values. The end-of-image marker follows with no frame or scan.
  Bytes tables = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};  // start of image, one quantisation table
  for (int i = 0; i < 64; ++i) tables.push_back(static_cast<std::uint8_t>(1 + i));
  tables.insert(tables.end(), {0xFF, 0xD9});
  const auto frame = decode(16, 16, FrameFormat::Mjpeg, tables);
  ASSERT_FALSE(frame);
  EXPECT_EQ(frame.error().text(), "Could not process frame MJPEG to RAWRGB: no image in the JPEG file");
}

TEST(DecodeMjpeg, AnImageSmallerThanAnnouncedFailsTheSizeCheck) {
  const Bytes jpeg = make_frame(FrameFormat::Mjpeg, 16, 16, picture(16, 16)).bytes;
  // A 16 by 16 image announced as 32 by 16 fails with the same message as a short raw frame.
  const auto frame = decode(32, 16, FrameFormat::Mjpeg, jpeg);
  ASSERT_FALSE(frame);
  EXPECT_EQ(frame.error().text(), "Could not process frame MJPEG to RAWRGB: Failed to create buffer");
}

TEST(DecodeMjpeg, AnImageLargerThanAnnouncedKeepsItsOwnRows) {
  const Bytes jpeg = make_frame(FrameFormat::Mjpeg, 32, 16, picture(32, 16)).bytes;
  const auto as_announced = decode(32, 16, FrameFormat::Mjpeg, jpeg);
  // Announced at 16 by 8, the frame reports those sizes, yet its pixels equal the full 32 by 16
  // decode.
  const auto smaller = decode(16, 8, FrameFormat::Mjpeg, jpeg);
  ASSERT_TRUE(as_announced);
  ASSERT_TRUE(smaller) << smaller.error().text();
  EXPECT_EQ(smaller->width, 16u);
  EXPECT_EQ(smaller->height, 8u);
  // The buffer is the image as decoded, its rows 32 pixels long, not re-laid to 16.
  EXPECT_EQ(smaller->pixels, as_announced->pixels);
}

}  // namespace
}  // namespace veltrane::camera
