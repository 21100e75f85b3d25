// The blink difference through the real runtime with the test models: the landmarks
// follow a red and a green marker, and the two eye scores are their heights.
#include "wink/wink_models.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>

#include "support/test_folder.h"
#include "support/wink_face.h"

namespace veltrane::wink {
namespace {

using ::testing::StartsWith;
using veltrane::testing::WinkFace;

// Nearest-pixel sampling moves a marker's centroid by at most about a frame pixel.
constexpr double difference_tolerance = 2.0 / WinkFace::height;

inference::OnnxSession session(const char* file) {
  auto built = inference::build_onnx_session(veltrane::testing::bin_folder() / file, true);
  EXPECT_TRUE(built) << built.error().text();
  return std::move(*built);
}

class WinkModels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(inference::init_onnx_runtime()); }

  std::expected<float, EngineError> difference(const WinkFrame& frame, const char* landmark_file,
                                               const char* blendshape_file) {
    WinkModel landmarks = landmark_model(session(landmark_file));
    WinkModel blendshapes = blendshape_model(session(blendshape_file));
    return blink_difference(frame, landmarks, blendshapes);
  }
  std::expected<float, EngineError> difference(const WinkFrame& frame) {
    return difference(frame, "test_face_landmarks.onnx", "test_face_blendshapes.onnx");
  }
};

TEST_F(WinkModels, TheDifferenceIsTheMarkersVerticalDistanceInFrameFractions) {
  for (const WinkFace face : {WinkFace::open(), WinkFace::winking(), WinkFace{300, 120}}) {
    const auto d = difference(face.frame());
    ASSERT_TRUE(d) << d.error().text();
    // The third face has the green marker above the red one: the sign is dropped.
    EXPECT_NEAR(*d, std::abs(face.difference()), difference_tolerance) << face.red_y << " " << face.green_y;
  }
}

TEST_F(WinkModels, OneSessionPairServesFrameAfterFrame) {
  WinkModel landmarks = landmark_model(session("test_face_landmarks.onnx"));
  WinkModel blendshapes = blendshape_model(session("test_face_blendshapes.onnx"));
  for (const WinkFace face : {WinkFace::open(), WinkFace::winking(), WinkFace::open()}) {
    const auto d = blink_difference(face.frame(), landmarks, blendshapes);
    ASSERT_TRUE(d) << d.error().text();
    EXPECT_NEAR(*d, face.difference(), difference_tolerance);
  }
}

TEST_F(WinkModels, OutputsOfTheFewestValuesAreAcceptedAndShorterOnesFail) {
  const WinkFrame frame = WinkFace::winking().frame();
  // 478 points of three floats, and eleven scores, are enough.
  const auto eleven = difference(frame, "test_face_landmarks.onnx", "test_face_blendshapes_11.onnx");
  ASSERT_TRUE(eleven) << eleven.error().text();
  EXPECT_NEAR(*eleven, WinkFace::winking().difference(), difference_tolerance);

  const auto landmarks = difference(frame, "test_face_landmarks_short.onnx", "test_face_blendshapes.onnx");
  ASSERT_FALSE(landmarks);
  EXPECT_EQ(landmarks.error().text(), "landmark output too small: 1433");

  const auto scores = difference(frame, "test_face_landmarks.onnx", "test_face_blendshapes_short.onnx");
  ASSERT_FALSE(scores);
  EXPECT_EQ(scores.error().text(), "blendshape output too small: 10");
}

TEST_F(WinkModels, ARunThatFailsNamesItsModel) {
  const WinkFrame frame = WinkFace::winking().frame();
  // Each model given the other's input shape.
  const auto landmark = difference(frame, "test_face_blendshapes.onnx", "test_face_blendshapes.onnx");
  ASSERT_FALSE(landmark);
  EXPECT_THAT(landmark.error().text(), StartsWith("landmark infer: "));
  const auto blendshape = difference(frame, "test_face_landmarks.onnx", "test_face_landmarks.onnx");
  ASSERT_FALSE(blendshape);
  EXPECT_THAT(blendshape.error().text(), StartsWith("blendshape infer: "));
}

TEST_F(WinkModels, AFrameShorterThanItsSizeFailsInsteadOfBeingReadPastItsEnd) {
  WinkFrame frame = WinkFace::winking().frame();
  frame.rgb.resize(frame.rgb.size() - 1);
  const auto d = difference(frame);
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error().text(), "landmark tensor: the frame holds 921599 bytes, its size 640x480 needs 921600");

  // Pixels beyond the size (a decoded image larger than announced) are not looked at.
  frame = WinkFace::winking().frame();
  frame.rgb.resize(frame.rgb.size() + 300, 255);
  const auto longer = difference(frame);
  ASSERT_TRUE(longer) << longer.error().text();
  EXPECT_NEAR(*longer, WinkFace::winking().difference(), difference_tolerance);
}

}  // namespace
}  // namespace veltrane::wink
