#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "tracking/pipeline/face_detection.h"

namespace veltrane::tracking::pipeline {
namespace {

struct Anchor {
  float cx, cy, w, h, score;
};

// A [1, rows, N] output; rows past the fifth hold junk that must not be read.
struct Output {
  std::vector<float> values;
  std::vector<std::int64_t> shape;
};

Output output_of(const std::vector<Anchor>& anchors, std::int64_t rows = 5) {
  const std::size_t n = anchors.size();
  Output out;
  out.shape = {1, rows, static_cast<std::int64_t>(n)};
  out.values.assign(static_cast<std::size_t>(rows) * n, 12345.0f);
  for (std::size_t i = 0; i < n; ++i) {
    const Anchor& a = anchors[i];
    const float fields[] = {a.cx, a.cy, a.w, a.h, a.score};
    for (std::size_t r = 0; r < 5 && r < static_cast<std::size_t>(rows); ++r) out.values[r * n + i] = fields[r];
  }
  return out;
}

std::optional<FaceBox> decode(const Output& out) { return decode_detection(out.values, out.shape); }

constexpr float nan = NAN;

TEST(DecodeDetection, TheAnchorBecomesABoxInFractionsOfTheFrame) {
  const auto box = decode(output_of({{320, 320, 64, 128, 0.9f}}));
  ASSERT_TRUE(box);
  EXPECT_FLOAT_EQ(box->x1, 0.45f);
  EXPECT_FLOAT_EQ(box->y1, 0.4f);
  EXPECT_FLOAT_EQ(box->x2, 0.55f);
  EXPECT_FLOAT_EQ(box->y2, 0.6f);
}

TEST(DecodeDetection, TheBestScoreAboveTheFloorWinsAndTheFirstOfEqualOnes) {
  const struct {
    std::vector<float> scores;
    std::optional<float> winner_cx;  // anchor i has cx = 10 * i
  } cases[] = {
      {{0.5f, 0.9f, 0.7f}, 10.0f},
      {{0.8f, 0.3f, 0.8f}, 0.0f},   // tie: the lower index
      {{0.2f, 0.8f, 0.8f}, 10.0f},  // tie after a loser
      {{0.4f, 0.1f}, std::nullopt},  // the floor itself is no face
      {{0.40000004f}, 0.0f},         // the next float above it is
      {{nan, 0.5f}, 10.0f},          // NaN is never taken
      {{0.6f, nan}, 0.0f},
      {{nan}, std::nullopt},
      {{-1.0f, 0.0f}, std::nullopt},
  };
  for (const auto& c : cases) {
    std::vector<Anchor> anchors;
    for (std::size_t i = 0; i < c.scores.size(); ++i) anchors.push_back({10.0f * i, 0, 0, 0, c.scores[i]});
    const auto box = decode(output_of(anchors));
    ASSERT_EQ(box.has_value(), c.winner_cx.has_value()) << ::testing::PrintToString(c.scores);
    if (box) {
      EXPECT_FLOAT_EQ(box->x1 * 640.0f, *c.winner_cx) << ::testing::PrintToString(c.scores);
    }
  }
}

TEST(DecodeDetection, OutputsOfAnotherShapeGiveNoBox) {
  const Output four_rows = output_of({{320, 320, 64, 64, 0.9f}}, 4);
  EXPECT_FALSE(decode(four_rows));
  EXPECT_FALSE(decode_detection({}, std::vector<std::int64_t>{1, 20, 0}));
  const std::vector<float> flat{320, 320, 64, 64, 0.9f};
  EXPECT_FALSE(decode_detection(flat, std::vector<std::int64_t>{5, 1}));
  EXPECT_FALSE(decode_detection(flat, std::vector<std::int64_t>{}));
  // A shape that promises more anchors than the values hold.
  EXPECT_FALSE(decode_detection(flat, std::vector<std::int64_t>{1, 5, 2}));
  EXPECT_FALSE(decode_detection(flat, std::vector<std::int64_t>{1, 5, -1}));
}

TEST(DecodeDetection, ExtraRowsAndLaterBatchItemsAreNotRead) {
  // [1, 20, 2]: the anchors are read at i, N+i, ..., 4N+i whatever the rows after them.
  const auto tall = decode(output_of({{64, 64, 64, 64, 0.3f}, {320, 320, 64, 128, 0.5f}}, 20));
  ASSERT_TRUE(tall);
  EXPECT_FLOAT_EQ(tall->x1, 0.45f);
  // [2, 5, 1]: the second batch item's better score is not seen.
  Output batches = output_of({{320, 320, 64, 128, 0.5f}});
  batches.values.insert(batches.values.end(), {0, 0, 10, 10, 0.99f});
  batches.shape = {2, 5, 1};
  const auto first = decode(batches);
  ASSERT_TRUE(first);
  EXPECT_FLOAT_EQ(first->y2, 0.6f);
}

}  // namespace
}  // namespace veltrane::tracking::pipeline
