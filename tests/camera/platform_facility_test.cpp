// The platform's own facility. No camera reaches the test machines: under Wine,
// Media Foundation starts and enumerates none; the native build has no facility.
#include "camera/camera_facility.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace veltrane::camera {
namespace {

using ::testing::StartsWith;

TEST(PlatformCameraFacility, ListsNoCameraAndOpensNone) {
  // On its own thread, as a tracking session uses it.
  std::thread session([] {
    const auto facility = make_platform_camera_facility();
    const auto cameras = facility->list_cameras();
    ASSERT_TRUE(cameras) << cameras.error().text();
    EXPECT_TRUE(cameras->empty());

    for (const FormatRequest& request : {FormatRequest::preferred(), FormatRequest::any()}) {
      const auto camera = facility->open_camera(0, request, session_formats);
      ASSERT_FALSE(camera);
      EXPECT_THAT(camera.error().text(), StartsWith("Could not open device 0: "));
      EXPECT_EQ(camera.error().kind(), CameraError::Kind::OpenDevice);
    }
    const auto beyond = facility->open_camera(std::uint64_t{1} << 32, FormatRequest::any(), session_formats);
    ASSERT_FALSE(beyond);
    EXPECT_THAT(beyond.error().text(), StartsWith("Could not open device 4294967296: "));
  });
  session.join();
}

}  // namespace
}  // namespace veltrane::camera
