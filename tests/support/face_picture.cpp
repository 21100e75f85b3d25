#include "support/face_picture.h"

#include <cstddef>

namespace veltrane::testing {

std::vector<std::uint8_t> face_picture(std::uint32_t width, std::uint32_t height, Rgb background,
                                       std::optional<PictureRect> face, Rgb face_colour) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = background.r;
    rgb[i + 1] = background.g;
    rgb[i + 2] = background.b;
  }
  if (face) {
    for (std::uint32_t y = face->y; y < face->y + face->h; ++y) {
      for (std::uint32_t x = face->x; x < face->x + face->w; ++x) {
        auto* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        p[0] = face_colour.r;
        p[1] = face_colour.g;
        p[2] = face_colour.b;
      }
    }
  }
  return rgb;
}

}  // namespace veltrane::testing
