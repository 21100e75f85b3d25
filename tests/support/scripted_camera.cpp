/*
 * Plays a camera script from one shared State: the cameras, the formats, a frame script of frames
 * and errors, failure queues for each call, the call record and an observer. The facility's
 * setters fill the State under its mutex. list_cameras, open_camera and every ScriptedCamera
 * method pass through State::enter, which records the call and may hand back a queued failure.
 * Each opened camera holds the State by shared_ptr, so the script and the record stay alive while
 * it runs. make_frame and encode_jpeg turn an RGB picture into the bytes of each frame format.
 */
#include "support/scripted_camera.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstdlib>
#include <map>
#include <optional>
#include <type_traits>

#include <fmt/format.h>
#include <jpeglib.h>

#include "camera/format_choice.h"

namespace veltrane::camera {

std::string_view call_name(CameraCall call) {
  switch (call) {
    case CameraCall::ListCameras:
      return "list_cameras";
    case CameraCall::OpenCamera:
      return "open_camera";
    case CameraCall::StartCapture:
      return "start_capture";
    case CameraCall::NextFrame:
      return "next_frame";
    case CameraCall::ReleaseFrame:
      return "release_frame";
    case CameraCall::StopCapture:
      return "stop_capture";
    case CameraCall::ReleaseCamera:
      return "release_camera";
  }
  // Reached only for a value outside the enumerators.
  return "unknown";
}

struct ScriptedCameraFacility::State {
  using Step = std::variant<ScriptedFrame, CameraError>;

  // Guards every field below, including when a camera uses it from a session thread.
  mutable std::mutex mutex;
  std::vector<std::string> cameras{"Scripted camera"};
  std::vector<CameraFormat> formats{CameraFormat{640, 480, FrameFormat::Yuyv, 30.0}};
  // A deque, so that the frame a camera holds stays in place while a test queues more.
  std::deque<Step> frame_script;
  // Steps are never removed from frame_script; next_step only moves forward, so repeat can wind it
  // back to zero.
  std::size_t next_step = 0;
  bool repeat = false;
  // Holds queued failures for every call except NextFrame, whose errors fail_next puts into
  // frame_script instead.
  std::map<CameraCall, std::deque<CameraError>> failures;
  std::function<void(CameraCall)> observer;
  std::vector<CameraCall> calls;
  std::vector<OpenRequest> opens;

  // Records the call and hands out the failure scripted for it, if any; then lets the
  // observer see the call, outside the lock.
  std::optional<CameraError> enter(CameraCall call) {
    std::optional<CameraError> failure;
    std::function<void(CameraCall)> watcher;
    {
      std::lock_guard lock(mutex);
      calls.push_back(call);
      if (auto found = failures.find(call); found != failures.end() && !found->second.empty()) {
        failure = std::move(found->second.front());
        found->second.pop_front();
      }
      watcher = observer;
    }
    // The observer runs outside the lock, so it may call back into the facility without
    // deadlocking on the non-recursive mutex; the copy keeps a concurrent on_call from changing
    // this call's observer.
    if (watcher) watcher(call);
    return failure;
  }
};

namespace {

class ScriptedCamera final : public Camera {
 public:
  ScriptedCamera(std::shared_ptr<ScriptedCameraFacility::State> state, CameraFormat format)
      : state_(std::move(state)), format_(format) {}
  // Records ReleaseCamera; a failure queued for it is taken from the queue and dropped.
  ~ScriptedCamera() override { state_->enter(CameraCall::ReleaseCamera); }

  CameraFormat format() const override { return format_; }

  std::expected<void, CameraError> start_capture() override {
    // On failure streaming_ stays false, so every later next_frame fails with "the stream is not
    // started".
    if (auto failure = state_->enter(CameraCall::StartCapture)) return std::unexpected(std::move(*failure));
    streaming_ = true;
    return {};
  }

  std::expected<CapturedFrame, CameraError> next_frame() override {
    // Cleared first and set again only when a frame is handed out, so an error or a refusal leaves
    // nothing held.
    holding_ = false;
    // The returned failure is ignored because NextFrame errors live in the frame script; the call
    // is recorded even when the stream is not started.
    state_->enter(CameraCall::NextFrame);
    if (!streaming_) return std::unexpected(CameraError::read_frame("the stream is not started"));
    std::lock_guard lock(state_->mutex);
    // With two steps and repeat set, calls take steps 0 and 1, then the third call resets
    // next_step and takes step 0 again.
    if (state_->next_step >= state_->frame_script.size()) {
      if (!state_->repeat || state_->frame_script.empty()) {
        return std::unexpected(CameraError::read_frame("the scripted frames have run out"));
      }
      state_->next_step = 0;
    }
    const auto& step = state_->frame_script[state_->next_step++];
    // An error step is used up like a frame, so with repeat it comes back on every lap.
    if (const auto* error = std::get_if<CameraError>(&step)) return std::unexpected(*error);
    const auto& frame = std::get<ScriptedFrame>(step);
    holding_ = true;
    return CapturedFrame{frame.width, frame.height, frame.format, frame.bytes};
  }

  void release_frame() override {
    state_->enter(CameraCall::ReleaseFrame);
    holding_ = false;
  }

  std::expected<void, CameraError> stop_capture() override {
    // A failed stop still drops the held frame but leaves streaming_ true.
    holding_ = false;
    if (auto failure = state_->enter(CameraCall::StopCapture)) return std::unexpected(std::move(*failure));
    streaming_ = false;
    return {};
  }

 private:
  std::shared_ptr<ScriptedCameraFacility::State> state_;
  CameraFormat format_;
  bool streaming_ = false;
  bool holding_ = false;
};

}  // namespace

// State's member initializers give the single 640 by 480 YUYV camera.
ScriptedCameraFacility::ScriptedCameraFacility() : state_(std::make_shared<State>()) {}

void ScriptedCameraFacility::set_cameras(std::vector<std::string> names) {
  std::lock_guard lock(state_->mutex);
  state_->cameras = std::move(names);
}

void ScriptedCameraFacility::set_formats(std::vector<CameraFormat> formats) {
  std::lock_guard lock(state_->mutex);
  state_->formats = std::move(formats);
}

void ScriptedCameraFacility::deliver(ScriptedFrame frame) {
  std::lock_guard lock(state_->mutex);
  state_->frame_script.emplace_back(std::move(frame));
}

// A NextFrame error joins the script behind the frames queued so far; other errors queue first in,
// first out for their call.
void ScriptedCameraFacility::fail_next(CameraCall call, CameraError error) {
  std::lock_guard lock(state_->mutex);
  if (call == CameraCall::NextFrame) {
    state_->frame_script.emplace_back(std::move(error));
  } else {
    state_->failures[call].push_back(std::move(error));
  }
}

void ScriptedCameraFacility::repeat_frames(bool repeat) {
  std::lock_guard lock(state_->mutex);
  state_->repeat = repeat;
}

void ScriptedCameraFacility::on_call(std::function<void(CameraCall)> observer) {
  std::lock_guard lock(state_->mutex);
  state_->observer = std::move(observer);
}

std::vector<CameraCall> ScriptedCameraFacility::calls() const {
  std::lock_guard lock(state_->mutex);
  return state_->calls;
}

std::vector<OpenRequest> ScriptedCameraFacility::open_requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->opens;
}

// enter takes the lock itself and calls the observer, so it runs before this lock is taken.
std::expected<std::vector<CameraInfo>, CameraError> ScriptedCameraFacility::list_cameras() {
  if (auto failure = state_->enter(CameraCall::ListCameras)) return std::unexpected(std::move(*failure));
  std::lock_guard lock(state_->mutex);
  std::vector<CameraInfo> cameras;
  for (std::size_t i = 0; i < state_->cameras.size(); ++i) {
    // A camera's index is its position in the list.
    cameras.push_back(CameraInfo{static_cast<std::uint32_t>(i), state_->cameras[i]});
  }
  return cameras;
}

std::expected<std::unique_ptr<Camera>, CameraError> ScriptedCameraFacility::open_camera(
    std::uint64_t index, const FormatRequest& request, std::span<const FrameFormat> accepted) {
  {
    std::lock_guard lock(state_->mutex);
    // The request is recorded before enter, so it appears even when the open is scripted to fail.
    state_->opens.push_back(OpenRequest{index, request, std::vector(accepted.begin(), accepted.end())});
  }
  if (auto failure = state_->enter(CameraCall::OpenCamera)) return std::unexpected(std::move(*failure));
  const auto device = device_index(index);
  // A failed index conversion is passed back as it is.
  if (!device) return std::unexpected(device.error());

  std::lock_guard lock(state_->mutex);
  // Checked against the camera list as it is now, which set_cameras may have changed.
  if (*device >= state_->cameras.size()) {
    return std::unexpected(CameraError::open_device(fmt::format("{}", index), "no camera at this index"));
  }
  // choose_format gives a position in formats, which selects the format the camera reports.
  const auto chosen = choose_format(state_->formats, request, accepted);
  if (!chosen) {
    return std::unexpected(CameraError::open_device(fmt::format("{}", index), "the camera offers no accepted format"));
  }
  // The camera shares the State, so its calls keep landing in the same record.
  return std::make_unique<ScriptedCamera>(state_, state_->formats[*chosen]);
}

// Prepared frames.

namespace {

// The quality make_frame uses for MJPEG frames.
constexpr int scripted_jpeg_quality = 90;

// Every field is plain data so that a longjmp out of encode skips no destructor; the static_assert
// below enforces this.
struct JpegEncode {
  jpeg_compress_struct compressor;
  jpeg_error_mgr error_manager;
  std::jmp_buf fatal_exit;
  unsigned char* output;
  unsigned long output_size;
};
static_assert(std::is_trivially_destructible_v<JpegEncode>);

// libjpeg's error_exit must not return: it jumps back to the setjmp in encode, which then returns
// false.
[[noreturn]] void on_encode_error(j_common_ptr info) {
  std::longjmp(static_cast<JpegEncode*>(info->client_data)->fatal_exit, 1);
}
// Warnings and trace messages are dropped.
void on_encode_message(j_common_ptr, int) {}

// No object with a destructor may live in this frame: a library error leaves it by longjmp.
bool encode(JpegEncode& state, std::uint32_t width, std::uint32_t height, const std::uint8_t* rgb, int quality) {
  // setjmp returns nonzero only when on_encode_error jumps back here.
  if (setjmp(state.fatal_exit) != 0) return false;
  jpeg_create_compress(&state.compressor);
  // State starts zeroed, so output is null and libjpeg allocates the buffer, which encode_jpeg
  // frees with std::free.
  jpeg_mem_dest(&state.compressor, &state.output, &state.output_size);
  state.compressor.image_width = width;
  state.compressor.image_height = height;
  state.compressor.input_components = 3;
  state.compressor.in_color_space = JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so the colour space is set before it.
  jpeg_set_defaults(&state.compressor);
  jpeg_set_quality(&state.compressor, quality, TRUE);
  jpeg_start_compress(&state.compressor, TRUE);
  while (state.compressor.next_scanline < height) {
    // JSAMPROW is not const, but the compressor only reads the row; scanline n starts at byte n *
    // width * 3.
    JSAMPROW row = const_cast<std::uint8_t*>(rgb) + std::size_t{state.compressor.next_scanline} * width * 3;
    jpeg_write_scanlines(&state.compressor, &row, 1);
  }
  jpeg_finish_compress(&state.compressor);
  return true;
}

struct Yuv {
  int y, u, v;
};

// The inverse of the decoder's BT.601 limited-range formula.
Yuv to_yuv(const std::uint8_t* rgb) {
  const int r = rgb[0], g = rgb[1], b = rgb[2];
  // White (255, 255, 255) gives y = ((220 * 255 + 128) >> 8) + 16 = 235; the chroma weights each
  // sum to 0, so u = v = 128.
  return {((66 * r + 129 * g + 25 * b + 128) >> 8) + 16, ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128,
          ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128};
}

}  // namespace

std::vector<std::uint8_t> encode_jpeg(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgb,
                                      int quality) {
  // The size is computed in 64 bits so a huge width times height cannot wrap; a short buffer gives
  // no bytes.
  if (rgb.size() < std::uint64_t{width} * height * 3) return {};
  JpegEncode state{};
  // The error handlers must be in place before jpeg_create_compress, which may already report an
  // error.
  state.compressor.err = jpeg_std_error(&state.error_manager);
  state.error_manager.error_exit = on_encode_error;
  state.error_manager.emit_message = on_encode_message;
  state.compressor.client_data = &state;
  std::vector<std::uint8_t> bytes;
  // The bytes are copied out before the libjpeg buffer is freed.
  if (encode(state, width, height, rgb.data(), quality)) bytes.assign(state.output, state.output + state.output_size);
  // Runs after success and after a longjmp alike.
  jpeg_destroy_compress(&state.compressor);
  // free of a null pointer does nothing, for when no buffer was ever allocated.
  std::free(state.output);
  return bytes;
}

ScriptedFrame make_frame(FrameFormat format, std::uint32_t width, std::uint32_t height,
                         std::span<const std::uint8_t> rgb) {
  // The frame keeps its size and format even when its bytes stay empty.
  ScriptedFrame frame{width, height, format, {}};
  const std::size_t w = width, h = height;
  // A buffer too short for width * height pixels gives a frame with no bytes.
  if (rgb.size() < w * h * 3) return frame;
  auto pixel = [&](std::size_t x, std::size_t y) { return rgb.data() + (y * w + x) * 3; };
  auto& out = frame.bytes;
  switch (format) {
    case FrameFormat::Mjpeg:
      // A refused picture leaves the MJPEG frame empty.
      out = encode_jpeg(width, height, rgb, scripted_jpeg_quality);
      break;
    case FrameFormat::RawRgb:
      out.assign(rgb.begin(), rgb.begin() + static_cast<std::ptrdiff_t>(w * h * 3));
      break;
    case FrameFormat::RawBgr:
      for (std::size_t i = 0; i < w * h; ++i) out.insert(out.end(), {rgb[i * 3 + 2], rgb[i * 3 + 1], rgb[i * 3]});
      break;
    case FrameFormat::Gray:
      for (std::size_t i = 0; i < w * h; ++i) {
        // The weights sum to 256, so white gives (256 * 255 + 128) >> 8 = 255.
        out.push_back(static_cast<std::uint8_t>((77 * rgb[i * 3] + 150 * rgb[i * 3 + 1] + 29 * rgb[i * 3 + 2] + 128) >> 8));
      }
      break;
    case FrameFormat::Yuyv:
      for (std::size_t y = 0; y < h; ++y) {
        // Two pixels make four bytes: Y0, U, Y1, V, with the pair's chroma averaged and rounded
        // up. With an odd width the last pixel pairs with itself, so a row 3 wide takes 8 bytes.
        for (std::size_t x = 0; x < w; x += 2) {
          const Yuv a = to_yuv(pixel(x, y));
          const Yuv b = to_yuv(pixel(x + 1 < w ? x + 1 : x, y));
          out.insert(out.end(), {static_cast<std::uint8_t>(a.y), static_cast<std::uint8_t>((a.u + b.u + 1) / 2),
                                 static_cast<std::uint8_t>(b.y), static_cast<std::uint8_t>((a.v + b.v + 1) / 2)});
        }
      }
      break;
    case FrameFormat::Nv12:
      // NV12 is a full luma plane followed by one U and V pair for each 2 by 2 block; a 3 by 3
      // picture gives 9 luma bytes and 4 pairs.
      for (std::size_t i = 0; i < w * h; ++i) out.push_back(static_cast<std::uint8_t>(to_yuv(rgb.data() + i * 3).y));
      for (std::size_t y = 0; y < h; y += 2) {
        for (std::size_t x = 0; x < w; x += 2) {
          int u = 0, v = 0;
          for (std::size_t dy = 0; dy < 2; ++dy) {
            for (std::size_t dx = 0; dx < 2; ++dx) {
              // At an odd right or bottom edge, min repeats the last column or row.
              const Yuv c = to_yuv(pixel(std::min(x + dx, w - 1), std::min(y + dy, h - 1)));
              u += c.u;
              v += c.v;
            }
          }
          // Adding 2 before dividing by 4 rounds the block average to the nearest value.
          out.insert(out.end(), {static_cast<std::uint8_t>((u + 2) / 4), static_cast<std::uint8_t>((v + 2) / 4)});
        }
      }
      break;
  }
  return frame;
}

}  // namespace veltrane::camera
