#pragma once
// The pictures the test models see: a background with, where given, a rectangle of
// another colour. The test face detector takes a bright rectangle (channel mean above
// one half) for a face, and the test pose model turns its mean colour into angles.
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

// How the picture's surface looks: flat colours, or the fine grain and gentle ramps of
// a webcam frame, which make its MJPEG decode cost what a real frame's does. The webcam
// surface adds at most 70 to red and green and 60 to blue (grain 0 to 31 and ramps
// across the picture), clipped at 255.
enum class Surface { Flat, Webcam };

// A packed RGB picture of width * height pixels.
std::vector<std::uint8_t> face_picture(std::uint32_t width, std::uint32_t height, Rgb background,
                                       std::optional<PictureRect> face, Rgb face_colour,
                                       Surface surface = Surface::Flat);

}  // namespace veltrane::testing
