#pragma once
// A picture of a "face" for the wink action's test models: a bright rectangle that the
// test face detector takes for a face, with a red and a green marker in its crop. The
// test landmark model puts its even points on the red marker and its odd points on
// the green one, and the test blend-shape model's two eye scores are the y of
// landmarks 14 (red) and 17 (green) in frame fractions: the blink difference is the
// markers' vertical distance over the frame's height.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tracking/records/frame_channel.h"

namespace veltrane::testing {

struct WinkFace {
  static constexpr std::uint32_t width = 640;
  static constexpr std::uint32_t height = 480;
  // The face rectangle, in pixels.
  static constexpr std::uint32_t face_x = 80, face_y = 120, face_w = 120, face_h = 160;
  static constexpr std::uint32_t marker_side = 4;

  std::uint32_t red_y = 180;    // the markers' top rows
  std::uint32_t green_y = 190;

  // Markers ten pixels apart: about 0.02, an open pair of eyes.
  static WinkFace open() { return {}; }
  // Markers 204 pixels apart, just above and below the face inside its crop: about
  // 0.425, a wink for the default trigger of 0.32.
  static WinkFace winking() { return {112, 316}; }

  // The markers' vertical distance over the frame's height: what the models should give.
  double difference() const {
    return (static_cast<double>(green_y) - static_cast<double>(red_y)) / static_cast<double>(height);
  }

  std::vector<std::uint8_t> rgb() const {
    std::vector<std::uint8_t> pixels(std::size_t{width} * height * 3, 40);
    paint(pixels, face_x, face_y, face_w, face_h, 230, 200, 170);
    paint(pixels, face_x + 30, red_y, marker_side, marker_side, 255, 0, 0);
    paint(pixels, face_x + 80, green_y, marker_side, marker_side, 0, 255, 0);
    return pixels;
  }

  // The frame as the session would offer it, with the face rectangle as its box.
  tracking::pipeline::WinkFrame frame() const {
    tracking::pipeline::WinkFrame f;
    f.rgb = rgb();
    f.box_min = {static_cast<float>(face_x) / width, static_cast<float>(face_y) / height};
    f.box_max = {static_cast<float>(face_x + face_w) / width, static_cast<float>(face_y + face_h) / height};
    f.width = width;
    f.height = height;
    return f;
  }

 private:
  static void paint(std::vector<std::uint8_t>& pixels, std::uint32_t x0, std::uint32_t y0, std::uint32_t w,
                    std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    for (std::uint32_t y = y0; y < y0 + h; ++y) {
      for (std::uint32_t x = x0; x < x0 + w; ++x) {
        std::uint8_t* p = &pixels[(std::size_t{y} * width + x) * 3];
        p[0] = r;
        p[1] = g;
        p[2] = b;
      }
    }
  }
};

}  // namespace veltrane::testing
