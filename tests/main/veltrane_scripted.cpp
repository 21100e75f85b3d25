// veltrane.exe with the scripted camera in place of the system's: the same entry point
// and modes, for tests of a running headless tracker where no camera reaches Wine.
// Every frame shows a face, or none when VELTRANE_SCRIPTED_FACE is "none", or a face
// whose wink markers stand apart when it is "wink"; frames come endlessly at about 30
// per second, as a camera would deliver them.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "main/entry.h"
#include "main/process_exit.h"
#include "platform/environment.h"
#include "platform/process_entry.h"
#include "support/face_picture.h"
#include "support/scripted_camera.h"
#include "support/wink_face.h"
#include "tracking/pipeline/session.h"

namespace {

using veltrane::camera::CameraCall;
using veltrane::camera::FrameFormat;

constexpr std::uint32_t frame_width = 640;
constexpr std::uint32_t frame_height = 480;
constexpr auto frame_interval = std::chrono::milliseconds(33);

// A grey picture, with a bright rectangle that the test face detector takes for a face.
std::vector<std::uint8_t> picture(bool face) {
  std::optional<veltrane::testing::PictureRect> rect;
  if (face) rect = veltrane::testing::PictureRect{80, 120, 120, 160};
  return veltrane::testing::face_picture(frame_width, frame_height, {40, 40, 40}, rect, {230, 200, 170});
}

}  // namespace

int main() {
  veltrane::platform::use_binary_standard_streams();
  const auto arguments = veltrane::platform::process_arguments();

  const std::string face = veltrane::platform::environment_variable("VELTRANE_SCRIPTED_FACE").value_or("");
  // Never destroyed: the tracking thread may still use it when the process ends.
  auto* cameras = new veltrane::camera::ScriptedCameraFacility();
  const std::vector<std::uint8_t> rgb =
      face == "wink" ? veltrane::testing::WinkFace::winking().rgb() : picture(face != "none");
  cameras->deliver(veltrane::camera::make_frame(FrameFormat::RawRgb, frame_width, frame_height, rgb));
  cameras->repeat_frames(true);
  cameras->on_call([](CameraCall call) {
    if (call == CameraCall::NextFrame) std::this_thread::sleep_for(frame_interval);
  });

  veltrane::main::Dependencies dependencies;
  dependencies.headless_session_thread = [cameras](veltrane::tracking::pipeline::SessionParams params) {
    veltrane::tracking::pipeline::headless_session_thread(
        std::move(params), veltrane::tracking::pipeline::SessionDeps{cameras, nullptr, {}});
  };
  veltrane::main::end_program(veltrane::main::run(arguments, dependencies));
}
