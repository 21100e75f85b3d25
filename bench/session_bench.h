#pragma once
// What the session benchmarks share: the project's model script, which they run at
// their start into a folder of their own (tools/make_test_models.py under Debian's
// Python, whose onnx package it needs); a 640 by 480 frame with a face and the detail a
// webcam sees; a camera that hands that one frame out at every read; the session's
// settings; and the reading of a CPU-time clock.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "camera/camera_facility.h"
#include "output/freetrack_output.h"
#include "support/face_picture.h"
#include "support/scripted_camera.h"
#include "tracking/pipeline/session.h"

namespace veltrane::bench {

// Runs a Python script with its arguments, each quoted; true when it exits with 0.
inline bool run_python(const std::filesystem::path& script, const std::vector<std::string>& arguments) {
  std::string command = "/usr/bin/python3 '" + script.string() + "'";
  for (const auto& argument : arguments) command += " '" + argument + "'";
  return std::system(command.c_str()) == 0;
}

// Writes the models of the script's mode (no options: the test models) into `folder`.
inline bool make_models(const std::filesystem::path& folder, std::vector<std::string> options = {}) {
  std::filesystem::create_directories(folder);
  const auto script = std::filesystem::path(__FILE__).parent_path().parent_path() / "tools" / "make_test_models.py";
  options.push_back(folder.string());
  return run_python(script, options);
}

// A CPU-time clock's reading in seconds: CLOCK_THREAD_CPUTIME_ID for the calling
// thread's, CLOCK_PROCESS_CPUTIME_ID for the whole process's.
inline double cpu_seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline constexpr std::uint32_t frame_width = 640;
inline constexpr std::uint32_t frame_height = 480;

// The frame's picture. The background stays below a channel mean of one half and the
// face rectangle above it, so the test detector finds exactly the rectangle; the grain
// makes its MJPEG decode cost what a real frame's does.
inline std::vector<std::uint8_t> face_frame_rgb() {
  return testing::face_picture(frame_width, frame_height, {40, 20, 10}, testing::PictureRect{240, 140, 160, 200},
                               {180, 160, 150}, testing::Surface::Webcam);
}
inline std::vector<std::uint8_t> face_frame_jpeg() {
  return camera::encode_jpeg(frame_width, frame_height, face_frame_rgb(), 90);
}

// A camera that hands out one MJPEG frame at every read, with the benchmark's own step
// (its clock, its pace, the session's stop) before each read.
class OneFrameCamera final : public camera::Camera {
 public:
  OneFrameCamera(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> jpeg,
                 std::function<void()> before_read)
      : width_(width), height_(height), jpeg_(std::move(jpeg)), before_read_(std::move(before_read)) {}
  camera::CameraFormat format() const override { return {width_, height_, camera::FrameFormat::Mjpeg, 30.0}; }
  std::expected<void, camera::CameraError> start_capture() override { return {}; }
  std::expected<camera::CapturedFrame, camera::CameraError> next_frame() override {
    before_read_();
    return camera::CapturedFrame{width_, height_, camera::FrameFormat::Mjpeg, jpeg_};
  }
  void release_frame() override {}
  std::expected<void, camera::CameraError> stop_capture() override { return {}; }

 private:
  std::uint32_t width_, height_;
  std::vector<std::uint8_t> jpeg_;
  std::function<void()> before_read_;
};

// The one camera, opened with whatever format is asked for.
class OneFrameCameras final : public camera::CameraFacility {
 public:
  OneFrameCameras(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> jpeg,
                  std::function<void()> before_read)
      : width_(width), height_(height), jpeg_(std::move(jpeg)), before_read_(std::move(before_read)) {}
  std::expected<std::vector<camera::CameraInfo>, camera::CameraError> list_cameras() override {
    return std::vector<camera::CameraInfo>{{0, "Benchmark camera"}};
  }
  std::expected<std::unique_ptr<camera::Camera>, camera::CameraError> open_camera(
      std::uint64_t, const camera::FormatRequest&, std::span<const camera::FrameFormat>) override {
    return std::make_unique<OneFrameCamera>(width_, height_, jpeg_, before_read_);
  }

 private:
  std::uint32_t width_, height_;
  std::vector<std::uint8_t> jpeg_;
  std::function<void()> before_read_;
};

// The settings the session benchmarks track with: the CPU alone, the window's tuning.
inline tracking::pipeline::SessionParams session_params(tracking::pipeline::TrackerStatusHandle status,
                                                        output::FreeTrackOutputHandle output) {
  tracking::pipeline::SessionParams params;
  params.status = std::move(status);
  params.output = std::move(output);
  params.cpu_only = true;
  params.yaw_scale = params.pitch_scale = params.roll_scale = 1.0f;
  params.dead_zone = 3.0f;
  params.smoothing = 0.25f;
  params.spike_clamp = true;
  return params;
}

}  // namespace veltrane::bench
