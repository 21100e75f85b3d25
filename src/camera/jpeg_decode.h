#pragma once
// The MJPEG half of decode_frame: one JPEG image into packed RGB through libjpeg.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace veltrane::camera {

// Decodes `jpeg` into `pixels`, resized to the image's own output_width *
// output_height * 3 bytes, rows from the top. The error is the decode's own message
// ("no image in the JPEG file", "libjpeg fatal error: " and the library's text, ...).
// The decompressor lives for this call only; a fatal library error comes back as an
// error and never ends the process.
std::expected<void, std::string> decode_jpeg(std::span<const std::uint8_t> jpeg, std::vector<std::uint8_t>& pixels);

}  // namespace veltrane::camera
