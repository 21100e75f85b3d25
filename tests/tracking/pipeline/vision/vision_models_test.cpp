// The vision stages through the real runtime, on the tiny test models: the detector
// reports the bright rectangle of the frame, the pose model turns the crop's mean
// colour into angles.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "inference/onnx_runtime.h"
#include "support/test_folder.h"
#include "tracking/pipeline/face_detection.h"
#include "tracking/pipeline/head_pose.h"

namespace veltrane::tracking::pipeline {
namespace {

using ::testing::StartsWith;

struct Rgb {
  std::uint8_t r, g, b;
};

// A frame of one colour, black by default, in the interleaved RGB layout the stages read.
camera::RgbFrame frame_of(std::uint32_t width, std::uint32_t height, Rgb colour = {0, 0, 0}) {
  camera::RgbFrame frame{width, height, {}};
  frame.pixels.resize(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < frame.pixels.size(); i += 3) {
    frame.pixels[i] = colour.r;
    frame.pixels[i + 1] = colour.g;
    frame.pixels[i + 2] = colour.b;
  }
  return frame;
}

// Writes the rectangle without bounds checks; callers keep x0 + w and y0 + h inside the frame.
void paint(camera::RgbFrame& frame, std::uint32_t x0, std::uint32_t y0, std::uint32_t w, std::uint32_t h, Rgb colour) {
  for (std::uint32_t y = y0; y < y0 + h; ++y) {
    for (std::uint32_t x = x0; x < x0 + w; ++x) {
      auto* p = &frame.pixels[(static_cast<std::size_t>(y) * frame.width + x) * 3];
      p[0] = colour.r;
      p[1] = colour.g;
      p[2] = colour.b;
    }
  }
}

// The pose model's angle for a channel's mean byte, and how near the runtime's mean of
// 50176 values comes to it (one byte apart is 0.7 degrees).
float angle_of(float mean_byte) { return (mean_byte / 255.0f - 0.5f) * 180.0f; }
// In degrees: about a seventieth of the 0.7 degrees one byte is worth, so the mean must land
// within a small fraction of a byte.
constexpr float angle_tolerance = 0.01f;

class VisionModels : public ::testing::Test {
 protected:
  // The runtime is initialised once for the suite, before any session is built.
  static void SetUpTestSuite() { ASSERT_TRUE(inference::init_onnx_runtime()); }

  // Loads a model from the test binaries folder. A load error becomes a non-fatal failure plus
  // nullopt, and the caller's ASSERT then stops the test.
  static std::optional<inference::OnnxSession> session(const char* model) {
    auto built = inference::build_onnx_session(testing::bin_folder() / model, true);
    if (!built) {
      ADD_FAILURE() << built.error().text();
      return std::nullopt;
    }
    return std::move(*built);
  }
  static std::optional<FaceDetector> detector(const char* model = "test_face_detector.onnx") {
    auto built = session(model);
    if (!built) return std::nullopt;
    return FaceDetector(std::move(*built));
  }
  static std::optional<HeadPoseModel> pose_model(const char* model = "test_head_pose.onnx") {
    auto built = session(model);
    if (!built) return std::nullopt;
    return HeadPoseModel(std::move(*built));
  }
};

void expect_box_near(const FaceBox& box, float x1, float y1, float x2, float y2) {
  // One detector pixel of stretching at most.
  constexpr float tolerance = 1.0f / 640.0f + 1e-6f;
  EXPECT_NEAR(box.x1, x1, tolerance);
  EXPECT_NEAR(box.y1, y1, tolerance);
  EXPECT_NEAR(box.x2, x2, tolerance);
  EXPECT_NEAR(box.y2, y2, tolerance);
}

// The expected box is the square's pixel edges over the frame size. For example, x = 100 and side
// 80 in 640 give 0.15625 to 0.28125. The cases include a square touching the top-left corner.
TEST_F(VisionModels, TheBoxFollowsTheBrightSquareWhereverItIs) {
  auto faces = detector();
  ASSERT_TRUE(faces);
  const struct {
    std::uint32_t width, height, x, y, side;
  } cases[] = {
      {640, 480, 100, 120, 80},
      {640, 480, 400, 300, 120},
      {1280, 720, 900, 50, 200},
      {1280, 720, 0, 0, 100},
  };
  for (const auto& c : cases) {
    auto frame = frame_of(c.width, c.height);
    paint(frame, c.x, c.y, c.side, c.side, {255, 255, 255});
    // The outer result carries runtime errors and the inner optional says whether a face was
    // found, hence two checks and the double dereference.
    auto found = detect_face(*faces, frame);
    ASSERT_TRUE(found) << found.error().text();
    ASSERT_TRUE(*found) << c.x << "," << c.y;
    const float w = static_cast<float>(c.width);
    const float h = static_cast<float>(c.height);
    expect_box_near(**found, c.x / w, c.y / h, (c.x + c.side) / w, (c.y + c.side) / h);
  }
}

TEST_F(VisionModels, ADarkFrameHasNoFace) {
  // The fixed anchor scores exactly 0.4, which is no face either.
  auto faces = detector();
  ASSERT_TRUE(faces);
  auto found = detect_face(*faces, frame_of(640, 480, {40, 40, 40}));
  ASSERT_TRUE(found) << found.error().text();
  EXPECT_FALSE(*found);
}

// Both models run without error, but their outputs are shaped so that no box is decoded; the
// result is an empty optional, not a failure.
TEST_F(VisionModels, DetectorOutputsOfAnotherShapeHaveNoFace) {
  for (const char* model : {"test_face_detector_4rows.onnx", "test_face_detector_no_anchors.onnx"}) {
    auto faces = detector(model);
    ASSERT_TRUE(faces);
    auto frame = frame_of(640, 480);
    paint(frame, 100, 100, 100, 100, {255, 255, 255});
    auto found = detect_face(*faces, frame);
    ASSERT_TRUE(found) << model << ": " << found.error().text();
    EXPECT_FALSE(*found) << model;
  }
}

// Unlike a wrong shape, a wrong element type is an error, and its text names the step "extract
// det".
TEST_F(VisionModels, ADetectorOutputThatIsNotFloatsFailsItsExtraction) {
  auto faces = detector("test_face_detector_int64.onnx");
  ASSERT_TRUE(faces);
  auto found = detect_face(*faces, frame_of(64, 48));
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().text(), "extract det: the first output holds 64-bit integers, not 32-bit floats");
}

// The crops run from 1 by 1 to very wide, and each angle follows one channel's mean: red gives
// yaw, green pitch, blue roll. For example, red 255 gives (1 - 0.5) * 180 = 90 degrees.
TEST_F(VisionModels, ThePoseFollowsTheCropsColour) {
  auto pose = pose_model();
  ASSERT_TRUE(pose);
  const struct {
    std::uint32_t width, height;
    Rgb colour;
  } cases[] = {{200, 200, {255, 0, 128}}, {37, 91, {10, 200, 90}}, {1, 1, {128, 128, 128}}, {500, 20, {0, 255, 255}}};
  for (const auto& c : cases) {
    auto angles = estimate_head_pose(*pose, frame_of(c.width, c.height, c.colour));
    ASSERT_TRUE(angles) << angles.error().text();
    EXPECT_NEAR(angles->yaw, angle_of(c.colour.r), angle_tolerance);
    EXPECT_NEAR(angles->pitch, angle_of(c.colour.g), angle_tolerance);
    EXPECT_NEAR(angles->roll, angle_of(c.colour.b), angle_tolerance);
  }
}

// Chains detection, cropping and pose: the crop must be exactly the painted 160 by 200, so no
// blue-60 background leaks into the channel means.
TEST_F(VisionModels, TheFaceFoundIsCroppedAndItsColourGivesThePose) {
  auto faces = detector();
  auto pose = pose_model();
  ASSERT_TRUE(faces && pose);
  auto frame = frame_of(640, 480, {0, 0, 60});
  const Rgb face{250, 200, 120};  // bright enough: channel mean above half
  paint(frame, 200, 120, 160, 200, face);
  auto found = detect_face(*faces, frame);
  ASSERT_TRUE(found && *found);
  camera::RgbFrame crop;
  crop_face(frame, **found, crop);
  EXPECT_EQ(crop.width, 160u);
  EXPECT_EQ(crop.height, 200u);
  auto angles = estimate_head_pose(*pose, crop);
  ASSERT_TRUE(angles) << angles.error().text();
  EXPECT_NEAR(angles->yaw, angle_of(face.r), angle_tolerance);
  EXPECT_NEAR(angles->pitch, angle_of(face.g), angle_tolerance);
  EXPECT_NEAR(angles->roll, angle_of(face.b), angle_tolerance);
}

// Each failure's text begins with its step; for the wrong-input model only that prefix is fixed,
// and the runtime's message follows it.
TEST_F(VisionModels, HeadPoseErrorsNameTheirStep) {
  const auto crop = frame_of(50, 50, {100, 100, 100});
  const struct {
    const char* model;
    const char* start;
  } cases[] = {
      {"test_head_pose_2floats.onnx", "pose output too small: 2"},
      {"test_head_pose_int64.onnx", "extract pose: the first output holds 64-bit integers"},
      {"test_head_pose_wrong_input.onnx", "pose inference: "},
  };
  for (const auto& c : cases) {
    auto pose = pose_model(c.model);
    ASSERT_TRUE(pose);
    auto angles = estimate_head_pose(*pose, crop);
    ASSERT_FALSE(angles) << c.model;
    EXPECT_THAT(angles.error().text(), StartsWith(c.start)) << c.model;
  }
  auto too_small = pose_model("test_head_pose_2floats.onnx");
  // The too-small error is checked in full, including the output count of 2.
  EXPECT_EQ(estimate_head_pose(*too_small, crop).error().text(), "pose output too small: 2");
}

}  // namespace
}  // namespace veltrane::tracking::pipeline
