/*
 * Tests the ONNX Runtime wrapper against small models in bin/: building sessions, binding an input
 * tensor, running, and reading the first output. It also checks the errors when a model, tensor or
 * output does not fit. The Runtime fixture sets the runtime up once for the suite before any
 * session is built. Its session helper turns a failed build into a test failure. Further tests
 * cover choosing execution providers and loading dynamic libraries by path or by name.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <tuple>
#include <vector>

#include "inference/execution_providers.h"
#include "inference/onnx_runtime.h"
#include "platform/dynamic_library.h"
#include "support/test_folder.h"

namespace veltrane::inference {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

#if defined(_WIN32)
constexpr const char* runtime_file = "onnxruntime.dll";
#else
constexpr const char* runtime_file = "libonnxruntime.so.1";
#endif

class Runtime : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, since every session build needs the runtime set up.
  static void SetUpTestSuite() { ASSERT_TRUE(init_onnx_runtime()); }

  // Builds a session from the named model in bin/; on failure it records the error as a test
  // failure and returns nullopt, so callers need only ASSERT_TRUE.
  static std::optional<OnnxSession> session(const char* model, bool cpu_only = true) {
    auto built = build_onnx_session(testing::bin_folder() / model, cpu_only);
    if (!built) {
      ADD_FAILURE() << built.error().text();
      return std::nullopt;
    }
    return std::move(*built);
  }
};

std::vector<float> values_of(const FloatOutput& output) { return {output.values.begin(), output.values.end()}; }
std::vector<std::int64_t> shape_of(const FloatOutput& output) { return {output.shape.begin(), output.shape.end()}; }

// A detector input: black, with a white rectangle of tensor columns [x0, x1) and rows [y0, y1).
std::vector<float> detector_input(int x0, int y0, int x1, int y1) {
  constexpr int side = 640;
  // The tensor is channel-major for a 640 square, with element (c, y, x) at (c*640+y)*640+x; all
  // three channels are set to 1 inside the rectangle.
  std::vector<float> tensor(3 * side * side, 0.0f);
  for (int c = 0; c < 3; ++c) {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) tensor[(c * side + y) * side + x] = 1.0f;
    }
  }
  return tensor;
}

constexpr std::array<std::int64_t, 4> detector_shape{1, 3, 640, 640};

TEST_F(Runtime, InitialisingAgainGivesTheFirstResult) { EXPECT_TRUE(init_onnx_runtime()); }

TEST_F(Runtime, SessionBindsTheTensorToTheFirstInputAndReadsTheFirstOutput) {
  auto detector = session("test_face_detector.onnx");
  ASSERT_TRUE(detector);
  EXPECT_EQ(detector->input_name(), "image");
  auto data = detector_input(100, 200, 164, 328);
  auto input = make_input_tensor(data, detector_shape);
  ASSERT_TRUE(input) << input.error();
  ASSERT_TRUE(detector->run(*input));
  auto output = detector->read_output();
  ASSERT_TRUE(output) << output.error();
  // The output is attribute-major: five rows of centre x, centre y, width, height and score, each
  // holding one value per anchor, so anchor 1's values sit at the odd positions.
  EXPECT_THAT(shape_of(*output), ElementsAre(1, 5, 2));
  // Anchor 0 is the fixed one, anchor 1 the rectangle: centre (132, 264), 64 by 128.
  EXPECT_THAT(values_of(*output), ElementsAre(320.0f, 132.0f, 320.0f, 264.0f, 64.0f, 64.0f, 64.0f, 128.0f, 0.4f, 0.9f));
}

TEST_F(Runtime, ARunReusesItsInputTensorAndSeesTheBufferChange) {
  auto detector = session("test_face_detector.onnx");
  ASSERT_TRUE(detector);
  auto data = detector_input(0, 0, 10, 10);
  auto input = make_input_tensor(data, detector_shape);
  ASSERT_TRUE(input);
  ASSERT_TRUE(detector->run(*input));
  // values[9] is anchor 1's score: 0.9 with the rectangle, then 0.0 after the buffer is blacked
  // out, which shows the tensor reads data's buffer at each run.
  EXPECT_FLOAT_EQ(detector->read_output()->values[9], 0.9f);
  std::fill(data.begin(), data.end(), 0.0f);
  ASSERT_TRUE(detector->run(*input));
  EXPECT_FLOAT_EQ(detector->read_output()->values[9], 0.0f);
}

TEST_F(Runtime, DirectMLWhereItCannotWorkGivesAWorkingCpuSession) {
  // Natively the library has no DirectML; under Wine without a display DirectML
  // refuses to start. Either way the session runs on the CPU, without an error.
  auto detector = session("test_face_detector.onnx", false);
  ASSERT_TRUE(detector);
  auto data = detector_input(300, 300, 340, 340);
  auto input = make_input_tensor(data, detector_shape);
  ASSERT_TRUE(input);
  ASSERT_TRUE(detector->run(*input));
  auto output = detector->read_output();
  ASSERT_TRUE(output);
  // The rectangle (300, 300)-(340, 340) gives anchor 1 the centre 320, 320 and a size of 40 by 40.
  EXPECT_THAT(values_of(*output), ElementsAre(320.0f, 320.0f, 320.0f, 320.0f, 64.0f, 40.0f, 64.0f, 40.0f, 0.4f, 0.9f));
}

TEST_F(Runtime, AMissingModelNamesItsFullPath) {
  const auto path = testing::bin_folder() / "no_such_model.onnx";
  auto built = build_onnx_session(path, true);
  ASSERT_FALSE(built);
  const std::string expected_start = "load model " + path.string() + ": ";
  EXPECT_THAT(built.error().text(), StartsWith(expected_start));
  // The text must go on past the path with the loader's reason.
  EXPECT_GT(built.error().text().size(), expected_start.size());
}

TEST_F(Runtime, AFileThatIsNoModelFailsToLoad) {
  const testing::TestFolder folder;
  const auto path = folder.write("broken.onnx", "these bytes are no model");
  auto built = build_onnx_session(path, false);
  ASSERT_FALSE(built);
  EXPECT_THAT(built.error().text(), StartsWith("load model " + path.string() + ": "));
}

TEST_F(Runtime, AnOutputOfIntegersCannotBeReadAsFloats) {
  auto detector = session("test_face_detector_int64.onnx");
  ASSERT_TRUE(detector);
  auto data = detector_input(0, 0, 1, 1);
  auto input = make_input_tensor(data, detector_shape);
  ASSERT_TRUE(detector->run(*input));
  auto output = detector->read_output();
  ASSERT_FALSE(output);
  // read_output refuses an output whose element type is not 32-bit float.
  EXPECT_EQ(output.error(), "the first output holds 64-bit integers, not 32-bit floats");
}

TEST_F(Runtime, ATensorOfTheWrongShapeFailsTheRunAndLeavesNoOutput) {
  auto pose = session("test_head_pose_wrong_input.onnx");
  ASSERT_TRUE(pose);
  std::vector<float> data(3 * 224 * 224, 0.0f);
  constexpr std::array<std::int64_t, 4> shape{1, 3, 224, 224};
  auto input = make_input_tensor(data, shape);
  ASSERT_TRUE(input);
  auto ran = pose->run(*input);
  ASSERT_FALSE(ran);
  EXPECT_FALSE(ran.error().empty());
  // The failed run leaves nothing for read_output to return.
  EXPECT_EQ(pose->read_output().error(), "the model gave no output");
}

TEST_F(Runtime, ATensorLargerThanItsBufferIsRefused) {
  std::vector<float> data(10, 0.0f);
  constexpr std::array<std::int64_t, 2> shape{1, 11};
  // Shape 1x11 needs 11 floats, but the buffer holds 10.
  EXPECT_FALSE(make_input_tensor(data, shape));
}

// The wink models' stand-ins: markers in, points and eye scores out.
TEST_F(Runtime, LandmarkFixtureFindsTheRedAndGreenMarkers) {
  auto landmarks = session("test_face_landmarks.onnx");
  ASSERT_TRUE(landmarks);
  constexpr int side = 256;
  // Channel-last layout: element (y, x, c) sits at (y*256+x)*3+c.
  std::vector<float> data(side * side * 3, 0.0f);
  const auto paint = [&](int x0, int y0, int channel) {
    for (int y = y0; y < y0 + 4; ++y) {
      for (int x = x0; x < x0 + 4; ++x) data[(y * side + x) * 3 + channel] = 1.0f;
    }
  };
  paint(40, 100, 0);  // red: centre (42, 102)
  paint(200, 60, 1);  // green: centre (202, 62)
  constexpr std::array<std::int64_t, 4> shape{1, side, side, 3};
  auto input = make_input_tensor(data, shape);
  ASSERT_TRUE(landmarks->run(*input));
  auto output = landmarks->read_output();
  ASSERT_TRUE(output);
  EXPECT_THAT(shape_of(*output), ElementsAre(1, 478, 3));
  // 478 points of x, y and z make 1434 floats.
  ASSERT_EQ(output->values.size(), 1434u);
  for (std::size_t point : {0u, 14u, 476u}) {
    EXPECT_FLOAT_EQ(output->values[point * 3], 42.0f);
    EXPECT_FLOAT_EQ(output->values[point * 3 + 1], 102.0f);
  }
  for (std::size_t point : {1u, 17u, 477u}) {
    EXPECT_FLOAT_EQ(output->values[point * 3], 202.0f);
    EXPECT_FLOAT_EQ(output->values[point * 3 + 1], 62.0f);
  }
  // values[2] is point 0's third coordinate.
  EXPECT_EQ(output->values[2], 0.0f);
}

TEST_F(Runtime, BlendShapeFixtureScoresTheYOfPointsNineAndTen) {
  auto blendshapes = session("test_face_blendshapes.onnx");
  ASSERT_TRUE(blendshapes);
  std::vector<float> data(146 * 2);
  for (std::size_t i = 0; i < 146; ++i) {
    data[i * 2] = 0.5f;
    // Point i has x 0.5 and y i/100, so points 9 and 10 carry y 0.09 and 0.10, the only two of the
    // 16 scores expected to be non-zero.
    data[i * 2 + 1] = static_cast<float>(i) / 100.0f;
  }
  constexpr std::array<std::int64_t, 3> shape{1, 146, 2};
  auto input = make_input_tensor(data, shape);
  ASSERT_TRUE(blendshapes->run(*input));
  auto output = blendshapes->read_output();
  ASSERT_TRUE(output);
  ASSERT_EQ(output->values.size(), 16u);
  for (std::size_t i = 0; i < 16; ++i) {
    const float expected = i == 9 ? 0.09f : i == 10 ? 0.10f : 0.0f;
    EXPECT_FLOAT_EQ(output->values[i], expected) << "score " << i;
  }
}

TEST_F(Runtime, ShortWinkFixturesHoldOneValueTooFew) {
  for (const auto& [model, shape, count] :
       {std::tuple{"test_face_landmarks_short.onnx", std::vector<std::int64_t>{1, 256, 256, 3}, 1433u},
        std::tuple{"test_face_blendshapes_short.onnx", std::vector<std::int64_t>{1, 146, 2}, 10u}}) {
    auto fixture = session(model);
    ASSERT_TRUE(fixture);
    std::size_t floats = 1;
    // The input size is the product of the shape: 256*256*3 = 196608 floats for the landmarks and
    // 146*2 = 292 for the blend shapes. The outputs hold 1433 and 10 values, against 1434 and 16
    // from the full models.
    for (auto d : shape) floats *= static_cast<std::size_t>(d);
    std::vector<float> data(floats, 0.0f);
    auto input = make_input_tensor(data, shape);
    ASSERT_TRUE(fixture->run(*input)) << model;
    EXPECT_EQ(fixture->read_output()->values.size(), count) << model;
  }
}

TEST(ExecutionProviders, ARefusedProviderIsSkippedAndOnlyNoneTakenFails) {
  const ProviderAttempt taken = [] { return std::optional<std::string>(); };
  const ProviderAttempt refused = [] { return std::optional<std::string>("no device"); };
  const ProviderAttempt also_refused = [] { return std::optional<std::string>("no export"); };
  // An attempt that returns no message is taken; one taken attempt in any position is enough.
  EXPECT_TRUE(add_execution_providers(std::array{refused, taken}));
  EXPECT_TRUE(add_execution_providers(std::array{taken, refused}));
  EXPECT_TRUE(add_execution_providers(std::array{taken}));
  // With every attempt refused, the error is the last refusal's message: "no export", not "no
  // device".
  EXPECT_EQ(add_execution_providers(std::array{refused, also_refused}).error(), "no export");
  EXPECT_EQ(add_execution_providers(std::array{refused}).error(), "no device");
}

TEST(DynamicLibrary, LoadsByPathAndFindsExportsByName) {
  // The runtime set up first keeps the library loaded after this test's own hold goes,
  // so that the leak checker still knows the library its records belong to.
  ASSERT_TRUE(init_onnx_runtime());
  auto library = platform::DynamicLibrary::load(testing::bin_folder() / runtime_file);
  ASSERT_TRUE(library) << library.error().message;
  // OrtGetApiBase is ONNX Runtime's entry export, so finding it shows that the runtime library was
  // loaded.
  EXPECT_NE(library->symbol("OrtGetApiBase"), nullptr);
  EXPECT_EQ(library->symbol("NoSuchExportAnywhere"), nullptr);
}

TEST(DynamicLibrary, AMissingLibraryGivesTheSystemsReason) {
  auto by_path = platform::DynamicLibrary::load(testing::bin_folder() / "no_such_library_here.dll");
  ASSERT_FALSE(by_path);
  EXPECT_FALSE(by_path.error().message.empty());
  // Both a full path and a bare name that is searched for fail with a non-empty reason from the
  // system.
  auto by_name = platform::DynamicLibrary::load("no_such_library_here.dll");
  ASSERT_FALSE(by_name);
  EXPECT_FALSE(by_name.error().message.empty());
}

}  // namespace
}  // namespace veltrane::inference
