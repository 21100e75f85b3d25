/*
 * Checks how choose_format picks one of a camera's offered formats for a request, against the
 * session's accepted formats. A preferred request ranks accepted formats by resolution distance,
 * then frame rate, then frame format with YUYV first, and keeps the earliest one on a full tie. An
 * any request takes the first accepted format. The result is an index into the offered list, or
 * nullopt when nothing offered is accepted.
 */
#include "camera/format_choice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace veltrane::camera {
namespace {

using F = FrameFormat;

CameraFormat fmt(std::uint32_t w, std::uint32_t h, F format, double rate) { return {w, h, format, rate}; }

struct Case {
  const char* what;
  std::vector<CameraFormat> offered;
  std::optional<std::size_t> preferred;  // what the preferred request picks
};

TEST(FormatChoice, PreferredRequestPicksTheClosestAcceptedFormat) {
  // Worked case for the nearest resolution: against 640x480, 1280x720 is 640+240=880 away, 320x240
  // is 320+240=560 and 800x600 is 160+120=280, so index 2 wins. A rate of NaN is ranked after 60.
  const std::vector<Case> cases = {
      {"nothing offered", {}, std::nullopt},
      {"nothing accepted", {fmt(640, 480, F::Gray, 30)}, std::nullopt},
      {"the exact match among others",
       {fmt(1280, 720, F::Mjpeg, 30), fmt(640, 480, F::Yuyv, 30), fmt(640, 480, F::Mjpeg, 30)}, 1},
      {"the nearest resolution by width plus height distance",
       {fmt(1280, 720, F::Yuyv, 30), fmt(320, 240, F::Yuyv, 30), fmt(800, 600, F::Yuyv, 30)}, 2},
      {"resolution before frame rate", {fmt(1280, 720, F::Yuyv, 30), fmt(640, 480, F::Yuyv, 5)}, 1},
      {"frame rate before frame format", {fmt(640, 480, F::Yuyv, 15), fmt(640, 480, F::Mjpeg, 30)}, 1},
      {"a fractional rate is near 30", {fmt(640, 480, F::Yuyv, 25), fmt(640, 480, F::Yuyv, 30000.0 / 1001)}, 1},
      {"YUYV first, then the accepted order",
       {fmt(640, 480, F::RawBgr, 30), fmt(640, 480, F::Nv12, 30), fmt(640, 480, F::Mjpeg, 30)}, 2},
      {"a full tie goes to the first listed", {fmt(640, 480, F::Nv12, 30), fmt(640, 480, F::Nv12, 30)}, 0},
      {"an unaccepted closer format is passed over", {fmt(640, 480, F::Gray, 30), fmt(1920, 1080, F::Mjpeg, 30)}, 1},
      {"a rate that is not a number is the farthest", {fmt(640, 480, F::Yuyv, NAN), fmt(640, 480, F::Yuyv, 60)}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_format(c.offered, FormatRequest::preferred(), session_formats), c.preferred) << c.what;
  }
}

TEST(FormatChoice, FallbackTakesTheFirstAcceptedFormat) {
  const std::vector<CameraFormat> offered = {fmt(640, 480, F::Gray, 30), fmt(1920, 1080, F::Mjpeg, 5),
                                             fmt(640, 480, F::Yuyv, 30)};
  // Index 1 is chosen though it is 1920x1080 at 5 fps: the fallback ignores closeness and skips
  // only the unaccepted Gray entry.
  EXPECT_EQ(choose_format(offered, FormatRequest::any(), session_formats), 1u);
  EXPECT_EQ(choose_format(std::vector{fmt(640, 480, F::Gray, 30)}, FormatRequest::any(), session_formats), std::nullopt);
}

TEST(FormatChoice, PreferredRequestIsVgaYuyvAt30) {
  EXPECT_EQ(FormatRequest::preferred().closest_to, fmt(640, 480, F::Yuyv, 30));
  EXPECT_EQ(FormatRequest::any().closest_to, std::nullopt);
}

}  // namespace
}  // namespace veltrane::camera
