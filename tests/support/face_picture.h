#pragma once
// The pictures the test models see: a flat background with, where given, a rectangle
// of another colour. The test face detector takes a bright rectangle (channel mean
// above one half) for a face, and the test pose model turns its mean colour into angles.
#include <cstdint>
#include <optional>
#include <vector>

namespace veltrane::testing {

struct Rgb {
  std::uint8_t r, g, b;
};
struct PictureRect {
  std::uint32_t x, y, w, h;
};

// A packed RGB picture of width * height pixels.
std::vector<std::uint8_t> face_picture(std::uint32_t width, std::uint32_t height, Rgb background,
                                       std::optional<PictureRect> face, Rgb face_colour);

}  // namespace veltrane::testing
