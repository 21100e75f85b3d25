/*
 * Checks the overlay's drawing functions through a RecordingPainter, which keeps each shape and
 * text in draw order so tests can index them. With no rect set, its panel is 1920 by 1080, as the
 * centre at 960, 540 shows. The tests cover dot placement, the target's pulse, the order of
 * captured dots, target, hold ring and texts, and the hold ring's fade. They also check the
 * translucent-colour rule and the layout of the rejection and completion screens.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "calibration/overlay/screens.h"
#include "overlay_fakes.h"

namespace veltrane::calibration::overlay {
namespace {

using namespace std::chrono_literals;
using testing::RecordingPainter;
using testing::Shape;

// Screens take this instant and a later one, so only the difference between them matters.
const Instant shown_at{std::chrono::hours(2)};

void expect_at(const Shape& shape, float x, float y) {
  EXPECT_FLOAT_EQ(shape.at.x, x);
  EXPECT_FLOAT_EQ(shape.at.y, y);
}

// SCOPED_TRACE names the text in any failure, telling several text shapes apart.
void expect_text(const Shape& shape, std::string_view text, float size, Color color, float x, float y) {
  SCOPED_TRACE(std::string(text));
  EXPECT_EQ(shape.text, text);
  EXPECT_EQ(shape.size, size);
  EXPECT_EQ(shape.color, color);
  expect_at(shape, x, y);
}

// Dots sit 6% in from the panel's edges: 115.2 = 0.06 × 1920 and 1804.8 = 0.94 × 1920. The moved
// panel adds its origin: BottomLeft x = 100 + 0.06 × 1000 = 160, y = 50 + 0.94 × 500 = 520.
TEST(DotScreen, DotsLieAtTheirFractionsOfThePanel) {
  const Rect full{0, 0, 1920, 1080};
  const Point top_left = dot_position(full, Dot::TopLeft);
  EXPECT_FLOAT_EQ(top_left.x, 115.2f);
  EXPECT_FLOAT_EQ(top_left.y, 64.8f);
  const Point bottom_right = dot_position(full, Dot::BottomRight);
  EXPECT_FLOAT_EQ(bottom_right.x, 1804.8f);
  EXPECT_FLOAT_EQ(bottom_right.y, 1015.2f);
  const Point moved = dot_position({100, 50, 1000, 500}, Dot::BottomLeft);
  EXPECT_FLOAT_EQ(moved.x, 160.0f);
  EXPECT_FLOAT_EQ(moved.y, 520.0f);
}

// These values fit 18 + 2·sin(4t) with t in seconds: 0.3927 s gives 4t = π/2 and a radius of 20,
// while 1.1781 s gives 3π/2 and 16.
TEST(DotScreen, TheTargetPulsesFromEighteen) {
  EXPECT_EQ(pulse_radius(0ns), 18.0f);
  EXPECT_GT(pulse_radius(100ms), 18.0f);  // grows first
  EXPECT_NEAR(pulse_radius(std::chrono::nanoseconds(392699082)), 20.0f, 1e-5f);  // sin(4t) = 1
  EXPECT_NEAR(pulse_radius(std::chrono::nanoseconds(1178097245)), 16.0f, 1e-5f);  // sin(4t) = -1
}

// With dot_index 3, three dots are captured, each drawn as a filled disc plus an outline, which
// gives shapes 0 to 5. Then come the target's two shapes and the heading and hint texts at y 60
// and 96. The heading counts dot_index + 1, hence (4/6).
TEST(DotScreen, PaintsTheCapturedDotsTheTargetAndTheTexts) {
  CalibrationOverlay overlay(shown_at);
  overlay.dot_index = 3;
  RecordingPainter painter;
  draw_dot_screen(painter, overlay, true, shown_at);
  const auto& s = painter.shapes;
  ASSERT_EQ(s.size(), 10u);
  // These are listed in capture order, Center, TopLeft and BottomLeft, each in its own colour.
  const Color captured[] = {{255, 255, 255, 255}, {220, 40, 40, 255}, {40, 200, 80, 255}};
  const Point where[] = {{960, 540}, {115.2f, 64.8f}, {115.2f, 1015.2f}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s[2 * i].kind, Shape::Kind::Filled);
    EXPECT_EQ(s[2 * i].radius, 16.0f);
    EXPECT_EQ(s[2 * i].color, captured[i]);
    expect_at(s[2 * i], where[i].x, where[i].y);
    EXPECT_EQ(s[2 * i + 1].kind, Shape::Kind::Outline);
    EXPECT_EQ(s[2 * i + 1].radius, 22.0f);
    EXPECT_EQ(s[2 * i + 1].width, 2.0f);
    EXPECT_EQ(s[2 * i + 1].color, (Color{229, 229, 229, 200}));
    expect_at(s[2 * i + 1], where[i].x, where[i].y);
  }
  // CenterMid pulses over the captured Center.
  EXPECT_EQ(s[6].kind, Shape::Kind::Filled);
  EXPECT_EQ(s[6].radius, 18.0f);
  EXPECT_EQ(s[6].color, (Color{40, 120, 255, 255}));
  expect_at(s[6], 960, 540);
  EXPECT_EQ(s[7].kind, Shape::Kind::Outline);
  EXPECT_EQ(s[7].radius, 30.0f);
  EXPECT_EQ(s[7].width, 2.0f);
  EXPECT_EQ(s[7].color, (Color{196, 196, 196, 140}));
  expect_text(s[8], "Look at the CENTER dot again  (4/6)  \u2014  look at the dot and CLICK", 26.0f,
              {244, 244, 244, 230}, 960, 60);
  expect_text(s[9], "Click to capture each dot  (or hold still)   \u2022   ESC to cancel", 18.0f,
              {171, 171, 171, 180}, 960, 96);
}

// With one dot captured, only two filled shapes appear: the captured Center and the target.
TEST(DotScreen, WithoutATrackerTheHeadingSaysSo) {
  CalibrationOverlay overlay(shown_at);
  overlay.dot_index = 1;
  RecordingPainter painter;
  painter.rect = {0, 0, 1600, 900};
  draw_dot_screen(painter, overlay, false, shown_at + 50ms);
  const auto texts = painter.texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Tracker not running \u2014 start Veltrane first");
  EXPECT_EQ(painter.count(Shape::Kind::Filled), 2u);
}

// Five captured dots fill shapes 0 to 9, so the BottomRight target starts at 10. Its white outline
// comes before its near-black fill.
TEST(DotScreen, TheDarkDotGetsAWhiteOutlineFirst) {
  CalibrationOverlay overlay(shown_at);
  overlay.dot_index = 5;
  RecordingPainter painter;
  draw_dot_screen(painter, overlay, true, shown_at);
  const auto& s = painter.shapes;
  ASSERT_GE(s.size(), 13u);
  EXPECT_EQ(s[10].kind, Shape::Kind::Outline);
  EXPECT_EQ(s[10].radius, 20.0f);
  EXPECT_EQ(s[10].width, 3.0f);
  EXPECT_EQ(s[10].color, (Color{255, 255, 255, 255}));
  expect_at(s[10], 1804.8f, 1015.2f);
  EXPECT_EQ(s[11].kind, Shape::Kind::Filled);
  EXPECT_EQ(s[11].color, (Color{10, 10, 10, 255}));
}

// With the hold starting at shown_at, the ring is shape 2, after the target's two shapes. Its
// alpha rises over 1.4 s, with 127 at half the time, and is held at 255 after that. Its colour at
// 700 ms equals with_alpha(120, 230, 120, 127).
TEST(DotScreen, TheHoldRingFadesInOverTheHoldTime) {
  struct Case {
    std::chrono::nanoseconds held;
    Color color;
  };
  const Case cases[] = {
      {0ns, {0, 0, 0, 0}},
      {700ms, {86, 168, 86, 127}},
      {1400ms, {120, 230, 120, 255}},
      {5s, {120, 230, 120, 255}},
  };
  for (const auto& c : cases) {
    CalibrationOverlay overlay(shown_at);
    overlay.steady_since = shown_at;
    RecordingPainter painter;
    draw_dot_screen(painter, overlay, true, shown_at + c.held);
    ASSERT_EQ(painter.shapes.size(), 5u);
    const Shape& ring = painter.shapes[2];
    EXPECT_EQ(ring.kind, Shape::Kind::Outline);
    EXPECT_EQ(ring.radius, 34.0f);
    EXPECT_EQ(ring.width, 4.0f);
    EXPECT_EQ(ring.color, c.color) << c.held.count() << ": " << int(ring.color.r) << "," << int(ring.color.g) << ","
                                   << int(ring.color.b) << "," << int(ring.color.a);
    expect_at(ring, 960, 540);
  }
}

// The screens' translucent constants are the colours the rule gives.
TEST(DotScreen, TranslucentColoursFollowTheLinearLightRule) {
  struct Case {
    std::uint8_t r, g, b, a;
    Color expected;
  };
  // Scaling is done in linear light, not on the stored values: white at alpha 200 gives 229, not
  // 200. The alpha itself is kept unchanged.
  const Case cases[] = {
      {255, 255, 255, 200, {229, 229, 229, 200}}, {255, 255, 255, 140, {196, 196, 196, 140}},
      {255, 255, 255, 230, {244, 244, 244, 230}}, {200, 200, 200, 180, {171, 171, 171, 180}},
      {10, 5, 0, 128, {5, 3, 0, 128}},
  };
  for (const auto& c : cases) {
    const Color got = with_alpha(c.r, c.g, c.b, c.a);
    EXPECT_EQ(got, c.expected) << int(c.r) << " at " << int(c.a) << ": " << int(got.r) << "," << int(got.g) << ","
                               << int(got.b);
  }
}

// On a 1600 by 900 panel, texts are centred at x 800. The three rejection lines are stacked 50
// apart around y 450, and the completion text sits at 450 exactly.
TEST(OtherScreens, RejectionAndCompletionTextsSitAroundTheCentre) {
  RecordingPainter painter;
  painter.rect = {0, 0, 1600, 900};
  draw_rejected_screen(painter, "Up and down look reversed - look directly at each dot");
  const auto& s = painter.shapes;
  ASSERT_EQ(s.size(), 3u);
  expect_text(s[0], "Calibration not valid", 40.0f, {240, 120, 120, 255}, 800, 410);
  expect_text(s[1], "Up and down look reversed - look directly at each dot", 24.0f, {255, 235, 235, 255}, 800, 460);
  expect_text(s[2], "Press SPACE to try again,  ESC to cancel", 20.0f, {210, 210, 210, 255}, 800, 510);

  // s refers to painter.shapes, so after the clear it shows only the completion screen's shape.
  painter.shapes.clear();
  draw_complete_screen(painter);
  ASSERT_EQ(s.size(), 1u);
  expect_text(s[0], "Calibration complete", 42.0f, {120, 230, 120, 255}, 800, 450);
}

}  // namespace
}  // namespace veltrane::calibration::overlay
