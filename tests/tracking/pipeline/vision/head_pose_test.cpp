#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tracking/pipeline/head_pose.h"

namespace veltrane::tracking::pipeline {
namespace {

TEST(FoldAngle, FoldsIntoPlusOrMinusNinetyDegrees) {
  const struct {
    float value, expected;
  } cases[] = {
      {100, -80}, {-100, 80}, {190, 10}, {270, -90}, {450, 90}, {180, 0}, {-180, 0}, {91, -89},
      {90, 90},   {-90, -90}, {0, 0},    {45, 45},   {765, 45}, {-190, -10}, {-270, 90}, {360, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(fold_angle(c.value), c.expected) << c.value;
  EXPECT_TRUE(std::isnan(fold_angle(NAN)));
}

// A 10 by 8 frame whose pixel (x, y) holds (x, y, 7).
camera::RgbFrame numbered_frame() {
  camera::RgbFrame frame{10, 8, {}};
  for (std::uint8_t y = 0; y < 8; ++y) {
    for (std::uint8_t x = 0; x < 10; ++x) frame.pixels.insert(frame.pixels.end(), {x, y, 7});
  }
  return frame;
}

struct Expected {
  std::uint32_t width, height;
  int x0, y0;  // the frame pixel of the crop's top-left; -1: all black
};

TEST(CropFace, CutsTheBoxWithSaturatingEdgesAtLeastOnePixel) {
  const auto frame = numbered_frame();
  const struct {
    FaceBox box;
    Expected expected;
  } cases[] = {
      {{0.2f, 0.25f, 0.5f, 0.75f}, {3, 4, 2, 2}},
      {{-0.3f, 0.0f, 0.5f, 0.5f}, {5, 4, 0, 0}},    // left of the frame: from column 0
      {{-0.3f, -2.0f, 4.0f, 3.0f}, {10, 8, 0, 0}},  // all around the frame: the frame
      {{1.2f, 0.0f, 1.5f, 1.0f}, {1, 8, -1, -1}},   // right of the frame: one black column
      {{0.6f, 0.0f, 0.3f, 0.5f}, {1, 4, 6, 0}},     // x2 before x1: one column wide
      {{0.0f, 1.0f, 0.5f, 2.0f}, {5, 1, -1, -1}},   // below the frame: one black row
      {{0.5f, 0.5f, 0.5f, 0.5f}, {1, 1, 5, 4}},     // a point
      {{NAN, NAN, NAN, NAN}, {10, 8, 0, 0}},
  };
  camera::RgbFrame crop;
  for (const auto& c : cases) {
    crop_face(frame, c.box, crop);
    const auto& e = c.expected;
    ASSERT_EQ(crop.width, e.width) << c.box.x1 << " " << c.box.x2;
    ASSERT_EQ(crop.height, e.height) << c.box.y1 << " " << c.box.y2;
    ASSERT_EQ(crop.pixels.size(), static_cast<std::size_t>(e.width) * e.height * 3);
    for (std::uint32_t r = 0; r < e.height; ++r) {
      for (std::uint32_t col = 0; col < e.width; ++col) {
        const std::uint8_t* p = &crop.pixels[(r * e.width + col) * 3];
        if (e.x0 < 0) {
          EXPECT_EQ(p[0] + p[1] + p[2], 0);
        } else {
          EXPECT_EQ(p[0], e.x0 + col);
          EXPECT_EQ(p[1], e.y0 + r);
          EXPECT_EQ(p[2], 7);
        }
      }
    }
  }
}

TEST(CropFace, ABoxReachingPastTheFrameIsCutAtItsEdges) {
  // The end is clamped to the frame, so a box hanging over the bottom right keeps
  // only what lies inside.
  const auto frame = numbered_frame();
  camera::RgbFrame crop;
  crop_face(frame, {0.75f, 0.75f, 1.5f, 1.5f}, crop);
  EXPECT_EQ(crop.width, 3u);
  EXPECT_EQ(crop.height, 2u);
  EXPECT_EQ(crop.pixels[0], 7);
  EXPECT_EQ(crop.pixels[1], 6);
}

TEST(CropFace, AFrameShorterThanItsSizeLeavesTheMissingRowsBlack) {
  auto frame = numbered_frame();
  frame.pixels.resize(10 * 3 * 3 + 5 * 3);  // three rows and half of the fourth
  camera::RgbFrame crop;
  crop_face(frame, {0.0f, 0.0f, 1.0f, 1.0f}, crop);
  ASSERT_EQ(crop.pixels.size(), 10u * 8 * 3);
  EXPECT_EQ(crop.pixels[(3 * 10 + 4) * 3], 4);  // row 3, column 4: there
  EXPECT_EQ(crop.pixels[(3 * 10 + 5) * 3 + 2], 0);  // row 3, column 5: missing
  EXPECT_EQ(crop.pixels[(7 * 10 + 9) * 3 + 2], 0);
}

TEST(CropFace, ReusesTheCropsBuffer) {
  const auto frame = numbered_frame();
  camera::RgbFrame crop;
  crop_face(frame, {0.0f, 0.0f, 1.0f, 1.0f}, crop);
  const auto* buffer = crop.pixels.data();
  crop_face(frame, {0.2f, 0.25f, 0.5f, 0.75f}, crop);
  EXPECT_EQ(crop.pixels.data(), buffer);
}

}  // namespace
}  // namespace veltrane::tracking::pipeline
