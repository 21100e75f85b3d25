/*
 * Exercises the scripted camera facility and then the session helpers camera_query and
 * open_session_camera on top of it. A test scripts frames, failures and camera or format lists on
 * the facility and opens a camera from it. It then reads back every recorded call and open request
 * in order. Each scripted failure is used once, and frames are either used up or repeated.
 * CapturedLog routes the log's standard-error lines into a string so that the helpers' warnings
 * can be checked.
 */
#include "support/scripted_camera.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "camera/decode_frame.h"
#include "camera/session_camera.h"
#include "log/log.h"

namespace veltrane::camera {

// Readable call records in a failing expectation.
void PrintTo(CameraCall call, std::ostream* out) { *out << call_name(call); }

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using C = CameraCall;

// The two bytes both hold value, so a test can tell delivered frames apart by the first byte.
ScriptedFrame gray_frame(std::uint8_t value) { return ScriptedFrame{2, 1, FrameFormat::Gray, {value, value}}; }

// Captures the log's standard-error lines for one test.
struct CapturedLog {
  std::string text;
  // The sink captures this, so a CapturedLog must stay where it was built for as long as its sink
  // is installed.
  CapturedLog() {
    log::install({log::Filter::default_filter(), std::nullopt, [this](std::string_view line) { text += line; }});
  }
  // Installs a sink that drops lines, so no later log line reaches the text of a destroyed object.
  ~CapturedLog() { log::install({log::Filter::default_filter(), std::nullopt, [](std::string_view) {}}); }
};

TEST(ScriptedCamera, DeliversItsFramesInOrderAndRecordsEveryCall) {
  ScriptedCameraFacility facility;
  facility.deliver(gray_frame(1));
  facility.deliver(gray_frame(2));
  {
    auto camera = facility.open_camera(0, FormatRequest::preferred(), session_formats);
    ASSERT_TRUE(camera) << camera.error().text();
    EXPECT_EQ((*camera)->format(), (CameraFormat{640, 480, FrameFormat::Yuyv, 30.0}));
    ASSERT_TRUE((*camera)->start_capture());
    for (const std::uint8_t value : {1, 2}) {
      const auto frame = (*camera)->next_frame();
      ASSERT_TRUE(frame);
      EXPECT_EQ(frame->format, FrameFormat::Gray);
      EXPECT_EQ(frame->bytes[0], value);
      (*camera)->release_frame();
    }
    // Two frames were delivered and repeat is off, so the third read finds the script exhausted.
    const auto exhausted = (*camera)->next_frame();
    ASSERT_FALSE(exhausted);
    EXPECT_EQ(exhausted.error().text(), "Could not capture frame: the scripted frames have run out");
    EXPECT_TRUE((*camera)->stop_capture());
  }
  // ReleaseCamera comes last because the camera is destroyed at the end of the inner block; the
  // failed third read is followed by no ReleaseFrame.
  EXPECT_THAT(facility.calls(), ElementsAre(C::OpenCamera, C::StartCapture, C::NextFrame, C::ReleaseFrame,
                                            C::NextFrame, C::ReleaseFrame, C::NextFrame, C::StopCapture,
                                            C::ReleaseCamera));
  EXPECT_THAT(facility.open_requests(),
              ElementsAre(OpenRequest{0, FormatRequest::preferred(),
                                      std::vector(session_formats.begin(), session_formats.end())}));
}

TEST(ScriptedCamera, FailsTheOperationsItIsToldToAndRepeatsOnRequest) {
  ScriptedCameraFacility facility;
  facility.fail_next(C::ListCameras, CameraError::initialize("Media Foundation", "refused"));
  facility.fail_next(C::StartCapture, CameraError::open_stream("busy"));
  facility.deliver(gray_frame(1));
  facility.fail_next(C::NextFrame, CameraError::read_frame("unplugged"));
  // With repeat on, the script starts again once its last entry is used, which the final read
  // depends on.
  facility.repeat_frames(true);

  EXPECT_EQ(facility.list_cameras().error().text(), "Could not initialize Media Foundation: refused");
  EXPECT_TRUE(facility.list_cameras());
  auto camera = facility.open_camera(0, FormatRequest::any(), session_formats);
  ASSERT_TRUE(camera);
  // This read fails on its own: the scripted frame and read failure are still there for the reads
  // after the start.
  EXPECT_FALSE((*camera)->next_frame()) << "no frame before the stream starts";
  EXPECT_EQ((*camera)->start_capture().error().text(), "Could not open device stream: busy");
  ASSERT_TRUE((*camera)->start_capture());
  EXPECT_TRUE((*camera)->next_frame());
  EXPECT_EQ((*camera)->next_frame().error().text(), "Could not capture frame: unplugged");
  EXPECT_TRUE((*camera)->next_frame()) << "the script starts over";
}

TEST(ScriptedCamera, OpensOnlyIndicesItHasAndNeverTruncatesOne) {
  ScriptedCameraFacility facility;
  facility.set_cameras({"front", "back"});
  EXPECT_TRUE(facility.open_camera(1, FormatRequest::any(), session_formats));
  EXPECT_EQ(facility.open_camera(2, FormatRequest::any(), session_formats).error().text(),
            "Could not open device 2: no camera at this index");
  // 2^32 would be camera 0 if cut to 32 bits.
  const auto beyond = facility.open_camera(std::uint64_t{1} << 32, FormatRequest::any(), session_formats);
  ASSERT_FALSE(beyond);
  EXPECT_EQ(beyond.error().text(), "Could not open device 4294967296: the index is beyond the 32-bit device indices");

  // Gray is not among session_formats, so a camera offering only Gray cannot be opened.
  facility.set_formats({CameraFormat{640, 480, FrameFormat::Gray, 30}});
  EXPECT_EQ(facility.open_camera(0, FormatRequest::any(), session_formats).error().text(),
            "Could not open device 0: the camera offers no accepted format");
}

TEST(ScriptedCamera, PreparedFramesDecodeBackToTheirPicture) {
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < 4; ++y) {
    // An 8 by 4 picture with red 200, green 40 and blue x*16+y*4, from 0 at the top left to 124 at
    // the bottom right, so neighbouring pixels differ in blue.
    for (int x = 0; x < 8; ++x) rgb.insert(rgb.end(), {200, 40, static_cast<std::uint8_t>(x * 16 + y * 4)});
  }
  for (const FrameFormat format : {FrameFormat::Mjpeg, FrameFormat::Yuyv, FrameFormat::Nv12, FrameFormat::RawRgb,
                                   FrameFormat::RawBgr}) {
    const ScriptedFrame frame = make_frame(format, 8, 4, rgb);
    RgbFrame out;
    ASSERT_TRUE(decode_frame({8, 4, format, frame.bytes}, out)) << format_name(format);
    int largest = 0;
    // The difference is taken as int, so abs gives its size; all 96 bytes are compared.
    for (std::size_t i = 0; i < rgb.size(); ++i) largest = std::max(largest, std::abs(out.pixels[i] - rgb[i]));
    // A loss of up to 24 per channel is allowed, room for the lossy JPEG coding and for the colour
    // that YUYV and NV12 share between pixels.
    EXPECT_LE(largest, 24) << format_name(format);
  }
}

TEST(ScriptedCamera, AnotherThreadMayUseTheCameraWhileTheTestScriptsAndReads) {
  ScriptedCameraFacility facility;
  facility.repeat_frames(true);
  facility.deliver(gray_frame(1));
  // The callback may run on the session thread, so the count is atomic.
  std::atomic<int> frames = 0;
  facility.on_call([&](CameraCall call) {
    if (call == C::NextFrame) ++frames;
  });
  std::thread session([&] {
    auto camera = facility.open_camera(0, FormatRequest::preferred(), session_formats);
    if (!camera || !(*camera)->start_capture()) return;
    for (int i = 0; i < 200; ++i) {
      if (!(*camera)->next_frame()) return;
      (*camera)->release_frame();
    }
  });
  // Meanwhile this thread delivers 50 more frames and reads the call record, so scripting and
  // reading run alongside the session thread's use.
  for (int i = 0; i < 50; ++i) {
    facility.deliver(gray_frame(static_cast<std::uint8_t>(i)));
    (void)facility.calls();
  }
  session.join();
  // 200 reads mean none failed: repeat_frames keeps the script from running out.
  EXPECT_EQ(frames.load(), 200);
  // The camera was destroyed when the session lambda returned, before join, so its release is the
  // last call.
  EXPECT_EQ(facility.calls().back(), C::ReleaseCamera);
}

// --- the session's camera query and opening

TEST(SessionCamera, QueryOnlyWarns) {
  ScriptedCameraFacility facility;
  {
    CapturedLog log;
    camera_query(facility);
    EXPECT_EQ(log.text, "");
  }
  {
    CapturedLog log;
    facility.set_cameras({});
    camera_query(facility);
    // An empty camera list gives only a warning, under the tracking pipeline's target.
    EXPECT_THAT(log.text, HasSubstr(" WARN veltrane::tracking::pipeline: no cameras detected\n"));
  }
  {
    CapturedLog log;
    facility.fail_next(C::ListCameras, CameraError::initialize("COM", "denied"));
    camera_query(facility);
    EXPECT_THAT(log.text,
                HasSubstr(" WARN veltrane::tracking::pipeline: camera query failed: Could not initialize COM: denied\n"));
  }
}

TEST(SessionCamera, PreferredRequestFirstThenTheFallbackWithoutAWord) {
  const std::vector formats(session_formats.begin(), session_formats.end());
  {
    ScriptedCameraFacility facility;
    // A default facility opens on the first, preferred request, so only one open request is
    // recorded.
    ASSERT_TRUE(open_session_camera(facility, 0));
    EXPECT_THAT(facility.open_requests(), ElementsAre(OpenRequest{0, FormatRequest::preferred(), formats}));
  }
  {
    CapturedLog log;
    ScriptedCameraFacility facility;
    facility.set_formats({CameraFormat{1280, 720, FrameFormat::Mjpeg, 30}, CameraFormat{640, 480, FrameFormat::Nv12, 30}});
    // The scripted failure refuses the preferred attempt. open_session_camera then retries with
    // FormatRequest::any, which takes the first accepted offer, 1280x720 MJPEG, ahead of the
    // closer NV12 one, and logs nothing.
    facility.fail_next(C::OpenCamera, CameraError::set_property("media type", "640x480 NV12 30 fps", "refused"));
    const auto camera = open_session_camera(facility, 0);
    ASSERT_TRUE(camera) << camera.error().text();
    EXPECT_EQ((*camera)->format().format, FrameFormat::Mjpeg) << "the fallback takes the first accepted format";
    EXPECT_THAT(facility.open_requests(), ElementsAre(OpenRequest{0, FormatRequest::preferred(), formats},
                                                      OpenRequest{0, FormatRequest::any(), formats}));
    EXPECT_EQ(log.text, "");
  }
}

TEST(SessionCamera, WithNoCameraTheQueryWarnsAndOpeningGivesTheSecondAttemptsError) {
  CapturedLog log;
  ScriptedCameraFacility facility;
  facility.set_cameras({});
  // With no cameras both attempts fail: the first with this scripted error, the second with the
  // facility's own.
  facility.fail_next(C::OpenCamera, CameraError::general("first attempt"));
  camera_query(facility);
  const auto camera = open_session_camera(facility, 0);
  ASSERT_FALSE(camera);
  // The error returned is the second attempt's, not the first.
  EXPECT_EQ(camera.error().text(), "Could not open device 0: no camera at this index");
  EXPECT_THAT(log.text, HasSubstr("no cameras detected"));
  EXPECT_EQ(facility.open_requests().size(), 2u);
}

}  // namespace
}  // namespace veltrane::camera
