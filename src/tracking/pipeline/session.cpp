#include "tracking/pipeline/session.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "camera/decode_frame.h"
#include "camera/rgb_frame.h"
#include "camera/session_camera.h"
#include "inference/onnx_runtime.h"
#include "log/log.h"
#include "platform/process_paths.h"
#include "tracking/pipeline/centring.h"
#include "tracking/pipeline/face_detection.h"
#include "tracking/pipeline/freetrack_writer.h"
#include "tracking/pipeline/head_pose.h"
#include "tracking/pipeline/pose_processor.h"
#include "tracking/pipeline/raw_pose.h"
#include "tracking/pipeline/target_pose.h"
#include "tracking/records/frame_channel.h"
#include "wink/wink_worker.h"

namespace veltrane::tracking::pipeline {
namespace {

constexpr const char* log_target = "veltrane::tracking::pipeline";

// While a face box is held the detector runs on one frame in this many; the frames
// between reuse its box.
constexpr unsigned detection_interval = 3;

// The frame rate is measured over at least this long, so two publications at the same
// instant do not divide by zero.
constexpr double min_publication_interval = 0.001;  // seconds

void default_wink_worker(bool cpu_only, wink::WinkConfig config, wink::WinkConfigStamp stamp, FrameReceiver frames,
                         RunFlag run) {
  wink::wink_thread(cpu_only, std::move(config), stamp, std::move(frames), std::move(run));
}

// Starts a detached thread. The system may refuse one; that ends the session with an
// error of its own rather than letting the exception out of the thread.
template <class F, class... Args>
std::expected<void, EngineError> start_detached(const char* what, F&& body, Args&&... args) {
  try {
    std::thread(std::forward<F>(body), std::forward<Args>(args)...).detach();
    return {};
  } catch (const std::exception& e) {
    return std::unexpected(EngineError::make("start {} thread: {}", what, e.what()));
  }
}

// The session's running state, from the end of the camera set-up to its exit. The
// members are released in the order of the exits: see close().
class Session {
 public:
  Session(const SessionParams& params, SessionClock& clock, WinkWorkerBody wink_worker,
          std::unique_ptr<camera::Camera> camera, FaceDetector detector, HeadPoseModel pose_model)
      : status_(params.status),
        clock_(&clock),
        wink_worker_(std::move(wink_worker)),
        face_detector_(std::move(detector)),
        head_pose_(std::move(pose_model)),
        camera_(std::move(camera)) {}

  // The rest of the set-up, once the camera streams: the auxiliary threads, the
  // raw-pose mapping, the calibration, the publication instant and the pose state.
  std::expected<void, EngineError> start(SessionParams& params) {
    // Wink worker. Its run flag exists for every session; the frame channel and the
    // worker only when the wink action was on at the start.
    wink_run_ = RunFlag::create();
    if (params.wink.enabled) {
      auto [sender, receiver] = make_frame_channel();
      frame_sender_.emplace(std::move(sender));
      if (auto started = start_detached("wink worker", wink_worker_, params.cpu_only, std::move(params.wink),
                                        params.wink_stamp, std::move(receiver), *wink_run_);
          !started) {
        return started;
      }
    }

    // FreeTrack writer.
    target_ = make_target_pose();
    writer_run_ = RunFlag::create();
    const float smooth_time = smooth_time_from_smoothing(params.smoothing);
    if (auto started = start_detached("FreeTrack writer", run_freetrack_writer, *writer_run_, target_,
                                      std::move(params.output), smooth_time);
        !started) {
      return started;
    }

    raw_pose_.emplace(RawPoseMapping::create());
    CalibrationWatch calibration = CalibrationWatch::open();
    publication_instant_ = clock_->now();

    const PoseSettings settings{params.yaw_scale, params.pitch_scale, params.roll_scale,
                                params.dead_zone, params.spike_clamp, params.shaping};
    const PoseInstant filter_start = clock_->now();
    processor_.emplace(settings, std::move(calibration), RecenterEvent::create(), filter_start);

    held_box_.reset();
    frames_since_detection_ = 0;
    return {};
  }

  // The frame loop; success is the normal stop.
  std::expected<void, EngineError> run() {
    while (status_->running()) {
      if (auto done = frame(); !done) {
        // This pass's camera buffer goes back before the rest is let go; the decoded
        // frame's buffer is the session's and goes with it.
        camera_->release_frame();
        return done;
      }
      camera_->release_frame();
    }
    (void)camera_->stop_capture();  // the session ends either way
    return {};
  }

  // Both exits after the loop, and a writer that could not be started: stops the
  // auxiliary threads, then lets go of everything else in the order the session built
  // it, backwards.
  void close() {
    if (writer_run_) writer_run_->clear();
    if (wink_run_) wink_run_->clear();
    frame_sender_.reset();
    raw_pose_.reset();
    processor_.reset();  // closes the recenter event's handle
    writer_run_.reset();
    wink_run_.reset();
    target_.reset();
    camera_.reset();
  }

 private:
  std::expected<void, EngineError> frame() {
    auto captured = camera_->next_frame();
    if (!captured) return std::unexpected(EngineError::make("camera frame: {}", captured.error().text()));
    if (auto decoded = camera::decode_frame(*captured, rgb_); !decoded) {
      return std::unexpected(EngineError::make("frame decode: {}", decoded.error().text()));
    }

    const unsigned n = frames_since_detection_ + 1;
    if (n < detection_interval && held_box_) {
      frames_since_detection_ = n;
    } else {
      auto found = detect_face(face_detector_, rgb_);
      if (!found) return std::unexpected(std::move(found.error()));
      frames_since_detection_ = 0;
      held_box_ = *found;
    }
    if (!held_box_) return {};

    crop_face(rgb_, *held_box_, crop_);

    // Before the head pose runs, so a frame whose inference fails has still been offered.
    if (frame_sender_ && frame_sender_->ready()) offer_wink_frame(*held_box_);

    auto angles = estimate_head_pose(head_pose_, crop_);
    if (!angles) return std::unexpected(std::move(angles.error()));
    const PoseTriple folded{fold_angle(angles->yaw), fold_angle(angles->pitch), fold_angle(angles->roll)};

    raw_pose_->write(RawPose{folded.yaw, folded.pitch, folded.roll});

    // A model that gives NaN or an infinity (folded to NaN) would poison the filters,
    // which nothing resets while the session lives: the game would get NaN until the
    // next start. Such a frame ends here, published nowhere but in the raw pose; the
    // next good frame goes on from the state before it.
    if (std::isnan(folded.yaw) || std::isnan(folded.pitch) || std::isnan(folded.roll)) return {};

    const ProcessedPose pose = processor_->process(folded, clock_->now());
    publish(pose);
    return {};
  }

  // The frame's pixels (a decoded MJPEG image can hold more than its announced size)
  // with the box and the size, for the wink worker. Never waits; a busy or ended
  // worker drops it.
  void offer_wink_frame(const FaceBox& box) {
    const std::size_t bytes = std::min(rgb_.pixels.size(), std::size_t{rgb_.width} * rgb_.height * 3);
    WinkFrame message;
    message.rgb.assign(rgb_.pixels.begin(), rgb_.pixels.begin() + static_cast<std::ptrdiff_t>(bytes));
    message.box_min = {box.x1, box.y1};
    message.box_max = {box.x2, box.y2};
    message.width = rgb_.width;
    message.height = rgb_.height;
    (void)frame_sender_->offer(std::move(message));
  }

  void publish(const ProcessedPose& pose) {
    target_->set({pose.output.yaw, pose.output.pitch, pose.output.roll});

    const PoseInstant now = clock_->now();
    const double elapsed = std::max(0.0, std::chrono::duration<double>(now - publication_instant_).count());
    publication_instant_ = now;
    const float fps = static_cast<float>(1.0 / std::max(elapsed, min_publication_interval));

    status_->publish(PoseSnapshot{pose.relative.yaw, pose.relative.pitch, pose.relative.roll, pose.output.yaw,
                                  pose.output.pitch, pose.output.roll, fps});
  }

  TrackerStatusHandle status_;
  SessionClock* clock_;
  WinkWorkerBody wink_worker_;

  // Built before the session exists, released last.
  FaceDetector face_detector_;
  HeadPoseModel head_pose_;
  std::unique_ptr<camera::Camera> camera_;

  std::optional<RunFlag> wink_run_;
  std::optional<FrameSender> frame_sender_;  // absent: no wink worker
  TargetPoseHandle target_;
  std::optional<RunFlag> writer_run_;
  std::optional<RawPoseMapping> raw_pose_;
  PoseInstant publication_instant_{};
  std::optional<PoseProcessor> processor_;  // filters, calibration, recenter event, shaping

  std::optional<FaceBox> held_box_;
  unsigned frames_since_detection_ = 0;

  // Reused from frame to frame, so a steady stream allocates nothing of its own.
  camera::RgbFrame rgb_;
  camera::RgbFrame crop_;
};

// The order in which the camera facility and the model sessions are built, up to the
// stream start; what was built is released when a later step fails.
std::expected<void, EngineError> run_session(SessionParams params, camera::CameraFacility& cameras,
                                             SessionClock& clock, WinkWorkerBody wink_worker) {
  const std::filesystem::path folder = platform::executable_folder_or_working_directory();
  const std::filesystem::path face_path = folder / face_model_file;
  const std::filesystem::path pose_path = folder / pose_model_file;

  camera::camera_query(cameras);

  auto face = inference::build_onnx_session(face_path, params.cpu_only);
  if (!face) return std::unexpected(EngineError::make("load face model: {}", face.error()));
  auto pose = inference::build_onnx_session(pose_path, params.cpu_only);
  if (!pose) return std::unexpected(EngineError::make("load pose model: {}", pose.error()));

  auto camera = camera::open_session_camera(cameras, params.camera_index);
  if (!camera) {
    return std::unexpected(
        EngineError::make("camera open failed (index {}): {}", params.camera_index, camera.error().text()));
  }
  if (auto streaming = (*camera)->start_capture(); !streaming) {
    return std::unexpected(EngineError::make("camera stream failed: {}", streaming.error().text()));
  }

  Session session(params, clock, std::move(wink_worker), std::move(*camera), FaceDetector(std::move(*face)),
                  HeadPoseModel(std::move(*pose)));
  std::expected<void, EngineError> result = session.start(params);
  if (result) result = session.run();
  session.close();
  return result;
}

}  // namespace

std::expected<void, EngineError> run_pipeline(SessionParams params, SessionDeps deps) {
  SessionClock& clock = deps.clock ? *deps.clock : steady_session_clock();
  WinkWorkerBody wink_worker = deps.wink_worker ? std::move(deps.wink_worker) : WinkWorkerBody(default_wink_worker);
  if (deps.cameras) return run_session(std::move(params), *deps.cameras, clock, std::move(wink_worker));
  const std::unique_ptr<camera::CameraFacility> platform_cameras = camera::make_platform_camera_facility();
  return run_session(std::move(params), *platform_cameras, clock, std::move(wink_worker));
}

void run_tracking_session(SessionParams params, SessionDeps deps) {
  const TrackerStatusHandle status = params.status;
  auto result = run_pipeline(std::move(params), deps);
  if (result) return;
  log::error(log_target, "pipeline error: {}", result.error().text());
  status->fail(result.error().text());
}

void headless_session_thread(SessionParams params) { headless_session_thread(std::move(params), {}); }

void headless_session_thread(SessionParams params, SessionDeps deps) {
  params.dead_zone = headless_dead_zone_degrees;
  params.smoothing = headless_smoothing;
  run_tracking_session(std::move(params), deps);
}

void gui_session_thread(SessionParams params) { gui_session_thread(std::move(params), {}); }

void gui_session_thread(SessionParams params, SessionDeps deps) {
  params.spike_clamp = true;
  run_tracking_session(std::move(params), deps);
}

}  // namespace veltrane::tracking::pipeline
