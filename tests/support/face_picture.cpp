/*
 * Builds packed RGB test pictures in three passes over one buffer: fill the background, paint the
 * optional face rectangle over it, then, for the webcam surface, add grain and colour ramps to
 * every pixel in place. add_webcam_surface only changes the buffer that face_picture owns and
 * returns.
 */
#include "support/face_picture.h"

#include <algorithm>
#include <cstddef>

namespace veltrane::testing {
namespace {

std::uint8_t plus(std::uint8_t value, std::uint32_t added) {
  // The sum is taken in 32 bits and clipped, so 250 plus 20 gives 255 instead of wrapping to 14.
  return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, value + added));
}

void add_webcam_surface(std::vector<std::uint8_t>& rgb, std::uint32_t width, std::uint32_t height) {
  std::uint32_t noise = 12345;
  auto* p = rgb.data();
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x, p += 3) {
      // Unsigned arithmetic wraps at 2^32 and the seed is fixed, so every call produces the same
      // grain; the top five bits give 0 to 31.
      noise = noise * 1103515245 + 12345;
      const std::uint32_t grain = noise >> 27;  // 0 to 31
      // The ramp stays under 40: at x = 320 of 640 it adds 20 plus the grain.
      p[0] = plus(p[0], x * 40 / width + grain);
      p[1] = plus(p[1], y * 40 / height + grain);
      p[2] = plus(p[2], (x + y) * 30 / (width + height) + grain);
    }
  }
}

}  // namespace

std::vector<std::uint8_t> face_picture(std::uint32_t width, std::uint32_t height, Rgb background,
                                       std::optional<PictureRect> face, Rgb face_colour, Surface surface) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = background.r;
    rgb[i + 1] = background.g;
    rgb[i + 2] = background.b;
  }
  if (face) {
    // The rectangle must lie inside the picture, because its rows and columns are not clipped.
    for (std::uint32_t y = face->y; y < face->y + face->h; ++y) {
      for (std::uint32_t x = face->x; x < face->x + face->w; ++x) {
        auto* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        p[0] = face_colour.r;
        p[1] = face_colour.g;
        p[2] = face_colour.b;
      }
    }
  }
  // The surface is added after the face, so the grain covers the face as well as the background.
  if (surface == Surface::Webcam) add_webcam_surface(rgb, width, height);
  return rgb;
}

}  // namespace veltrane::testing
