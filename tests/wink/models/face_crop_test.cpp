#include "wink/face_crop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace veltrane::wink {
namespace {

// A frame in which every pixel names itself: red and green are the low bytes of x and
// y, blue is never 0, so a sampled pixel is told from an unsampled one.
struct CoordinateFrame {
  std::uint32_t width, height;
  std::vector<std::uint8_t> rgb;
  CoordinateFrame(std::uint32_t w, std::uint32_t h) : width(w), height(h), rgb(std::size_t{w} * h * 3) {
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = 0; x < w; ++x) {
        std::uint8_t* p = &rgb[(std::size_t{y} * w + x) * 3];
        p[0] = static_cast<std::uint8_t>(x);
        p[1] = static_cast<std::uint8_t>(y);
        p[2] = static_cast<std::uint8_t>(1 + (x >> 8) + 4 * (y >> 8));
      }
    }
  }
};

struct Sample {
  bool inside;
  std::uint32_t x, y;  // low bytes only, as the frame encodes them
};

Sample at(const std::vector<float>& input, std::uint32_t r, std::uint32_t c) {
  const float* p = &input[(std::size_t{r} * landmark_input_side + c) * 3];
  if (p[2] == 0.0f) return {false, 0, 0};
  return {true, static_cast<std::uint32_t>(std::lround(p[0] * 255.0f)),
          static_cast<std::uint32_t>(std::lround(p[1] * 255.0f))};
}

std::vector<float> sample(const CoordinateFrame& frame, const FaceCrop& crop) {
  std::vector<float> input(landmark_input_floats, -1.0f);  // every value is written
  sample_landmark_input(frame.rgb, frame.width, frame.height, crop, input);
  return input;
}

TEST(FaceCrop, ABoxOfAHundredByEightyInAVgaFrame) {
  // (200, 150) to (300, 230) in 640 by 480.
  const FaceCrop crop = face_crop({200.0f / 640, 150.0f / 480}, {300.0f / 640, 230.0f / 480}, 640, 480);
  EXPECT_FLOAT_EQ(crop.side, 140.0f);
  EXPECT_FLOAT_EQ(crop.origin_x, 180.0f);
  EXPECT_FLOAT_EQ(crop.origin_y, 128.0f);  // centre 198: moved down by a tenth of 80
  EXPECT_FLOAT_EQ(crop.step, 0.546875f);

  const CoordinateFrame frame(640, 480);
  const std::vector<float> input = sample(frame, crop);
  const Sample first = at(input, 0, 0);  // sy = 128.2734375, sx = 180.2734375
  ASSERT_TRUE(first.inside);
  EXPECT_EQ(first.x, 180u);
  EXPECT_EQ(first.y, 128u);
  const Sample last = at(input, 255, 255);  // 255.5 * 0.546875 = 139.7265625 past the origin
  EXPECT_EQ(last.x, 319u % 256);
  EXPECT_EQ(last.y, 267u % 256);
  // Values are bytes over 255, in 0..1.
  EXPECT_EQ(input[2], 1.0f / 255.0f);
}

TEST(FaceCrop, SamplesAtOrPastTheFarEdgeStayZero) {
  // A box touching the right edge: (600, 200) to (640, 260), side 84, origin x 578,
  // step 0.328125; column 188 samples x 639.85, column 189 x 640.18.
  const CoordinateFrame frame(640, 480);
  const FaceCrop crop = face_crop({600.0f / 640, 200.0f / 480}, {1.0f, 260.0f / 480}, 640, 480);
  ASSERT_FLOAT_EQ(crop.origin_x, 578.0f);
  const std::vector<float> input = sample(frame, crop);
  for (std::uint32_t r : {0u, 128u, 255u}) {
    const Sample edge = at(input, r, 188);
    ASSERT_TRUE(edge.inside) << r;
    EXPECT_EQ(edge.x, 639u % 256);
    for (std::uint32_t c = 189; c < landmark_input_side; ++c) ASSERT_FALSE(at(input, r, c).inside) << r << "," << c;
  }

  // A sample exactly at the width is outside: in a 512-wide frame a box of height 80
  // gives step 0.4375, and a box point at x 456.21875 puts column 255 at exactly 512.
  const CoordinateFrame square(512, 512);
  const float x = 456.21875f / 512;
  const FaceCrop exact = face_crop({x, 100.0f / 512}, {x, 180.0f / 512}, 512, 512);
  ASSERT_EQ(exact.step, 0.4375f);
  ASSERT_EQ((255.5f * exact.step) + exact.origin_x, 512.0f);
  const std::vector<float> strict = sample(square, exact);
  EXPECT_TRUE(at(strict, 100, 254).inside);
  EXPECT_EQ(at(strict, 100, 254).x, 511u % 256);
  EXPECT_FALSE(at(strict, 100, 255).inside);
}

TEST(FaceCrop, RowsAndColumnsOutsideTheFrameStayZero) {
  // A box hanging over the top-left corner: the first rows and columns sample negative
  // positions.
  const CoordinateFrame frame(640, 480);
  const FaceCrop crop = face_crop({-0.05f, -0.05f}, {0.1f, 0.1f}, 640, 480);
  ASSERT_LT(crop.origin_x, 0.0f);
  ASSERT_LT(crop.origin_y, 0.0f);
  const std::vector<float> input = sample(frame, crop);
  EXPECT_FALSE(at(input, 0, 128).inside);
  EXPECT_FALSE(at(input, 128, 0).inside);
  const Sample middle = at(input, 200, 200);
  EXPECT_TRUE(middle.inside);

  // A box wholly outside gives an input of zeros.
  const std::vector<float> away = sample(frame, face_crop({2.0f, 2.0f}, {2.5f, 2.5f}, 640, 480));
  for (const float v : away) ASSERT_EQ(v, 0.0f);
}

TEST(FaceCrop, ABoxWithoutWidthOrHeightCountsAsOnePixel) {
  // Zero width: w becomes 1, so the side is 1.4 times the height.
  const FaceCrop narrow = face_crop({0.5f, 0.25f}, {0.5f, 0.5f}, 640, 480);
  EXPECT_FLOAT_EQ(narrow.side, 120.0f * 1.4f);
  // An empty box: side 1.4, centred 0.1 pixel below its point.
  const FaceCrop point = face_crop({0.5f, 0.5f}, {0.5f, 0.5f}, 640, 480);
  EXPECT_FLOAT_EQ(point.side, 1.4f);
  EXPECT_FLOAT_EQ(point.origin_x + point.side * 0.5f, 320.0f);
  EXPECT_FLOAT_EQ(point.origin_y + point.side * 0.5f, 240.1f);
  // An inverted box counts as one pixel too; so does one that is not a number.
  EXPECT_FLOAT_EQ(face_crop({0.6f, 0.6f}, {0.4f, 0.4f}, 640, 480).side, 1.4f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FLOAT_EQ(face_crop({nan, 0.5f}, {0.5f, nan}, 640, 480).side, 1.4f);
}

TEST(BlendshapeInput, TheSubsetsPointsInOrderAsFramefractions) {
  // Point k at (k, 2k) in input pixels; a crop at the origin with side 256 in a
  // 256-pixel frame maps input pixels to themselves, so the fractions give k back.
  std::vector<float> landmarks(landmark_output_min_floats);
  for (std::size_t k = 0; k < landmark_point_count; ++k) {
    landmarks[3 * k] = static_cast<float>(k);
    landmarks[3 * k + 1] = static_cast<float>(2 * k);
    landmarks[3 * k + 2] = -1.0f;
  }
  std::vector<float> input(blendshape_input_floats);
  fill_blendshape_input(landmarks, FaceCrop{0.0f, 0.0f, 256.0f, 1.0f}, 256, 512, input);
  for (std::size_t i = 0; i < LANDMARK_SUBSET.size(); ++i) {
    EXPECT_EQ(input[2 * i] * 256.0f, static_cast<float>(LANDMARK_SUBSET[i])) << i;
    EXPECT_EQ(input[2 * i + 1] * 512.0f, static_cast<float>(2 * LANDMARK_SUBSET[i])) << i;
  }

  // Through the crop into the frame: the crop's corners land on its corners.
  landmarks[0] = 0.0f;
  landmarks[1] = 256.0f;
  const FaceCrop crop{180.0f, 128.0f, 140.0f, 0.546875f};
  fill_blendshape_input(landmarks, crop, 640, 480, input);
  EXPECT_FLOAT_EQ(input[0], 180.0f / 640.0f);
  EXPECT_FLOAT_EQ(input[1], 268.0f / 480.0f);
}

TEST(BlendshapeInput, SubsetIsAscendingWithinTheLandmarks) {
  for (std::size_t i = 1; i < LANDMARK_SUBSET.size(); ++i) EXPECT_LT(LANDMARK_SUBSET[i - 1], LANDMARK_SUBSET[i]);
  EXPECT_EQ(LANDMARK_SUBSET.front(), 0);
  EXPECT_EQ(LANDMARK_SUBSET.back(), 477);
  EXPECT_EQ(LANDMARK_SUBSET[9], 14);
  EXPECT_EQ(LANDMARK_SUBSET[10], 17);
}

TEST(EyeScores, TheDifferenceDropsItsSign) {
  std::vector<float> scores(11, 0.5f);
  EXPECT_EQ(eye_score_difference(scores), 0.0f);
  scores[9] = 0.9f;
  scores[10] = 0.1f;
  EXPECT_NEAR(eye_score_difference(scores), 0.8f, 1e-6f);
  std::swap(scores[9], scores[10]);
  EXPECT_NEAR(eye_score_difference(scores), 0.8f, 1e-6f);
  scores[9] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(std::isnan(eye_score_difference(scores)));
}

}  // namespace
}  // namespace veltrane::wink
