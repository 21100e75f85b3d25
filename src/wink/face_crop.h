#pragma once
// The square around the face that the landmark model sees, the two model inputs built
// from a frame and from the landmarks, and the blink difference of the two eye scores.
// All of it is plain arithmetic in 32-bit floats, in the order written, so that both
// builds give the same bits.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace veltrane::wink {

// The landmark model's input: a square of 256 by 256 pixels, channel-last RGB.
inline constexpr std::uint32_t landmark_input_side = 256;
inline constexpr std::size_t landmark_input_floats = std::size_t{landmark_input_side} * landmark_input_side * 3;
inline constexpr std::array<std::int64_t, 4> landmark_input_shape{1, landmark_input_side, landmark_input_side, 3};

// 478 points of x, y, z; only x and y of the subset below are used.
inline constexpr std::size_t landmark_point_count = 478;
inline constexpr std::size_t landmark_output_min_floats = landmark_point_count * 3;

// The landmarks that the blend-shape model reads, in the order it reads them.
inline constexpr std::array<std::uint16_t, 146> LANDMARK_SUBSET{
    0,   1,   4,   5,   6,   7,   8,   10,  13,  14,  17,  21,  33,  37,  39,  40,  46,  52,  53,  54,  55,
    58,  61,  63,  65,  66,  67,  70,  78,  80,  81,  82,  84,  87,  88,  91,  93,  95,  103, 105, 107, 109,
    127, 132, 133, 136, 144, 145, 146, 148, 149, 150, 152, 153, 154, 155, 157, 158, 159, 160, 161, 162, 163,
    168, 172, 173, 176, 178, 181, 185, 191, 195, 197, 234, 246, 249, 251, 263, 267, 269, 270, 276, 282, 283,
    284, 285, 288, 291, 293, 295, 296, 297, 300, 308, 310, 311, 312, 314, 317, 318, 321, 323, 324, 332, 334,
    336, 338, 356, 361, 362, 365, 373, 374, 375, 377, 378, 379, 380, 381, 382, 384, 385, 386, 387, 388, 389,
    390, 397, 398, 400, 402, 405, 409, 415, 454, 466, 468, 469, 470, 471, 472, 473, 474, 475, 476, 477};

inline constexpr std::size_t blendshape_input_floats = LANDMARK_SUBSET.size() * 2;
inline constexpr std::array<std::int64_t, 3> blendshape_input_shape{1, LANDMARK_SUBSET.size(), 2};

// The two eye-blink scores among the blend shapes; an output needs more values than
// the second one's index.
inline constexpr std::size_t eye_blink_score_first = 9;
inline constexpr std::size_t eye_blink_score_second = 10;

// The square that is sampled, in frame pixels: its top-left corner (anywhere, also
// outside the frame), its side and the frame pixels per input pixel.
struct FaceCrop {
  float origin_x = 0.0f;
  float origin_y = 0.0f;
  float side = 0.0f;
  float step = 0.0f;
  bool operator==(const FaceCrop&) const = default;
};

// The face box (fractions of the frame, as they come) made square, 1.4 times its
// longer side, and moved down by a tenth of its height. A box narrower or lower than
// one pixel counts as one pixel.
FaceCrop face_crop(std::array<float, 2> box_min, std::array<float, 2> box_max, std::uint32_t width,
                   std::uint32_t height);

// Samples the crop into the landmark input, nearest pixel: `input` (landmark_input_floats)
// is zeroed, then every input pixel whose sample point lies inside the frame gets that
// frame pixel's red, green and blue over 255. `rgb` must hold width * height * 3 bytes.
void sample_landmark_input(std::span<const std::uint8_t> rgb, std::uint32_t width, std::uint32_t height,
                           const FaceCrop& crop, std::span<float> input);

// The subset's points, from input pixels of the crop to fractions of the frame, x then
// y per point, into `input` (blendshape_input_floats). `landmarks` holds at least
// landmark_output_min_floats values.
void fill_blendshape_input(std::span<const float> landmarks, const FaceCrop& crop, std::uint32_t width,
                           std::uint32_t height, std::span<float> input);

// How differently the two eyes are closed: |score 9 - score 10|. `scores` holds at
// least eleven values.
float eye_score_difference(std::span<const float> scores);

}  // namespace veltrane::wink
