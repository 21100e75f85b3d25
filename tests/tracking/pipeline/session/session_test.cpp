// Whole tracking sessions: the scripted camera plays frames with a bright rectangle for
// a face, the test models turn it into a box and the crop's mean colour into angles,
// and the session runs on its own thread as a front end starts it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "calibration/calibration_file.h"
#include "inference/onnx_runtime.h"
#include "log/log.h"
#include "output/freetrack_output.h"
#include "platform/file_mapping.h"
#include "platform/named_event.h"
#include "support/eventually.h"
#include "support/face_picture.h"
#include "support/scripted_camera.h"
#include "support/test_folder.h"
#include "tracking/pipeline/centring.h"
#include "tracking/pipeline/face_detection.h"
#include "tracking/pipeline/head_pose.h"
#include "tracking/pipeline/raw_pose.h"
#include "tracking/pipeline/session.h"
#include "main/capture.h"
#include "support/wink_face.h"
#include "wink/key_output.h"
#include "wink/wink_models.h"
#include "wink/wink_worker.h"
#ifndef _WIN32
#include "platform/standin/input_testing.h"
#endif

namespace veltrane::tracking::pipeline {
namespace {

using camera::CameraCall;
using camera::CameraError;
using camera::FrameFormat;
using camera::ScriptedFrame;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr std::uint32_t frame_width = 640;
constexpr std::uint32_t frame_height = 480;

using Rgb = testing::Rgb;
using Rect = testing::PictureRect;

constexpr Rgb background{40, 40, 40};
constexpr Rgb skin{230, 200, 170};  // channel mean above one half: a face to the detector
constexpr Rgb other_skin{60, 220, 250};
constexpr Rect left_face{80, 120, 120, 160};
constexpr Rect right_face{420, 140, 120, 160};

// The test pose model's angle for a crop of one colour.
float angle_of(std::uint8_t channel) { return (static_cast<float>(channel) / 255.0f - 0.5f) * 180.0f; }
// A box stretched from the detector's square may take a row or column of background.
constexpr float angle_tolerance = 3.0f;

std::vector<std::uint8_t> picture(std::optional<Rect> face, Rgb colour = skin) {
  return testing::face_picture(frame_width, frame_height, background, face, colour);
}

ScriptedFrame frame(std::optional<Rect> face, Rgb colour = skin, FrameFormat format = FrameFormat::RawRgb) {
  return camera::make_frame(format, frame_width, frame_height, picture(face, colour));
}

// A monotonic clock that moves only when the test moves it.
class DrivenClock final : public SessionClock {
 public:
  PoseInstant now() override { return PoseInstant(std::chrono::nanoseconds(ticks_.load())); }
  void advance(std::chrono::nanoseconds by) { ticks_ += by.count(); }

 private:
  std::atomic<std::int64_t> ticks_{std::chrono::nanoseconds(std::chrono::hours(1)).count()};
};

// What the session had published after one frame.
struct Seen {
  std::optional<RawPose> raw;
  std::optional<PoseSnapshot> pose;
};

std::optional<RawPose> read_raw_pose() {
  auto mapping = platform::FileMapping::open_read(raw_pose_mapping_name);
  if (!mapping) return std::nullopt;
  auto view = mapping->map(platform::FileMapping::Access::Read, raw_pose_size);
  if (!view) return std::nullopt;
  RawPose pose;
  std::memcpy(&pose, view->data(), raw_pose_size);
  return pose;
}

class Session : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(inference::init_onnx_runtime()); }

  void SetUp() override {
    status_->set_running(true);
    params_.status = status_;
    params_.output = output_;
    params_.camera_index = 0;
    params_.cpu_only = true;
    params_.yaw_scale = params_.pitch_scale = params_.roll_scale = 1.0f;
    params_.smoothing = 0.25f;
    params_.wink.enabled = false;
    params_.spike_clamp = true;
    params_.shaping.shaping_enabled = false;
  }

  void models(const char* face = "test_face_detector.onnx", const char* pose = "test_head_pose.onnx") {
    std::filesystem::copy_file(testing::bin_folder() / face, folder_ / face_model_file);
    std::filesystem::copy_file(testing::bin_folder() / pose, folder_ / pose_model_file);
  }

  // Plays the frames, then one frame without a face during which the front end clears
  // `running`, so the session ends at its next stop test. seen[i] is what was
  // published after frames[i]. `before_frame(i)` runs on the session's thread just
  // before frames[i] (i = frames.size() for the closing frame) is handed out.
  std::expected<void, EngineError> play(std::vector<ScriptedFrame> frames,
                                        std::function<void(std::size_t)> before_frame = {}) {
    cue(std::move(frames), std::move(before_frame));
    return run_threaded();
  }

  // The frames and the front end of play(), for a session run some other way.
  void cue(std::vector<ScriptedFrame> frames, std::function<void(std::size_t)> before_frame = {}) {
    const std::size_t count = frames.size();
    for (auto& f : frames) cameras_.deliver(std::move(f));
    cameras_.deliver(frame(std::nullopt));
    // The facility may call a copy of the observer: the count lives outside it.
    auto calls = std::make_shared<std::size_t>(0);
    cameras_.on_call([this, count, calls, before_frame](CameraCall call) {
      if (call != CameraCall::NextFrame) return;
      if (*calls > 0) seen_.push_back({read_raw_pose(), status_->pose()});
      if (before_frame) before_frame(*calls);
      if (*calls == count) status_->set_running(false);
      ++*calls;
    });
  }

  std::expected<void, EngineError> run_threaded() {
    std::expected<void, EngineError> result;
    std::thread session(
        [&] { result = run_pipeline(std::move(params_), SessionDeps{&cameras_, &clock_, wink_worker_}); });
    session.join();
    return result;
  }

  // The entry as a front end runs it: the error goes to the status.
  void run_entry() {
    std::thread session(
        [&] { run_tracking_session(std::move(params_), SessionDeps{&cameras_, &clock_, wink_worker_}); });
    session.join();
  }

  // The writer thread holds its own share of the output until it has ended.
  bool writer_ends() const {
    return veltrane::testing::eventually([&] { return output_.use_count() <= 1; }, std::chrono::seconds(10),
                               std::chrono::milliseconds(1));
  }

  testing::TestFolder folder_;
  testing::ExecutableFolderOverride exe_folder_{folder_.path()};
  TrackerStatusHandle status_ = make_tracker_status();
  output::FreeTrackOutputHandle output_ = output::open_freetrack_output();
  camera::ScriptedCameraFacility cameras_;
  DrivenClock clock_;
  WinkWorkerBody wink_worker_;  // empty: the wink action's own worker
  SessionParams params_;
  std::vector<Seen> seen_;
};

void expect_raw_yaw(const Seen& seen, float yaw, const char* what) {
  ASSERT_TRUE(seen.raw) << what;
  EXPECT_NEAR(seen.raw->yaw, yaw, angle_tolerance) << what;
}

TEST_F(Session, DetectorRunsOnOneFrameInThreeWhileAFaceIsHeld) {
  models();
  // The face moves right after the detection at frame 1 and back after the one at
  // frame 4: the frames between crop the old place, which shows the background.
  const std::optional<Rect> none;
  std::vector<ScriptedFrame> frames;
  frames.push_back(frame(none));            // 0: detector, nothing found
  frames.push_back(frame(left_face));       // 1: detector (k)
  frames.push_back(frame(right_face));      // 2: box of 1
  frames.push_back(frame(right_face));      // 3: box of 1
  frames.push_back(frame(right_face));      // 4: detector (k + 3)
  frames.push_back(frame(left_face));       // 5: box of 4
  frames.push_back(frame(left_face));       // 6: box of 4
  frames.push_back(frame(left_face));       // 7: detector (k + 6)
  frames.push_back(frame(none));            // 8: box of 7
  frames.push_back(frame(none));            // 9: box of 7
  frames.push_back(frame(none));            // 10: detector, nothing found: box dropped
  frames.push_back(frame(right_face));      // 11: detector again at once
  ASSERT_TRUE(play(std::move(frames)));
  ASSERT_EQ(seen_.size(), 12u);

  EXPECT_FALSE(seen_[0].pose) << "a frame without a face publishes nothing";
  const float face = angle_of(skin.r);
  const float empty = angle_of(background.r);
  const float expected[] = {0, face, empty, empty, face, empty, empty, face, empty, empty, empty, face};
  for (std::size_t i = 1; i < seen_.size(); ++i) {
    SCOPED_TRACE(i);
    expect_raw_yaw(seen_[i], expected[i], "raw yaw");
    ASSERT_TRUE(seen_[i].pose);
  }
  EXPECT_EQ(seen_[10].pose, seen_[9].pose) << "a detection without a face publishes nothing";
  EXPECT_EQ(seen_[10].raw->yaw, seen_[9].raw->yaw);
  EXPECT_NE(seen_[11].pose, seen_[10].pose);
}

TEST_F(Session, WithoutACentreTheOutputIsZeroAndTheRelativeAnglesAreFiltered) {
  models();
  std::vector<ScriptedFrame> frames;
  for (int i = 0; i < 20; ++i) frames.push_back(frame(left_face));
  ASSERT_TRUE(play(std::move(frames)));
  for (const Seen& s : seen_) {
    ASSERT_TRUE(s.pose);
    EXPECT_EQ(s.pose->out_yaw, 0.0f);
    EXPECT_EQ(s.pose->out_pitch, 0.0f);
    EXPECT_EQ(s.pose->out_roll, 0.0f);
  }
  const PoseSnapshot last = *seen_.back().pose;
  EXPECT_NEAR(last.yaw, angle_of(skin.r), angle_tolerance);
  EXPECT_NEAR(last.pitch, angle_of(skin.g), angle_tolerance);
  EXPECT_NEAR(last.roll, angle_of(skin.b), angle_tolerance);
}

// The FreeTrack block's angles, once the writer has caught up with the status's output.
std::optional<output::FreeTrackBlock> block_settled_on(const output::FreeTrackOutput& out, const PoseSnapshot& pose) {
  constexpr float radians_per_degree = 0.017453292f;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    const auto block = out.read();
    if (!block) return std::nullopt;
    if (std::abs(block->yaw - pose.out_yaw * radians_per_degree) < 1e-3f &&
        std::abs(block->pitch - pose.out_pitch * radians_per_degree) < 1e-3f &&
        std::abs(block->roll - pose.out_roll * radians_per_degree) < 1e-3f) {
      return block;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return std::nullopt;
}

TEST_F(Session, TheOutputFollowsTheFaceIntoTheFreeTrackBlock) {
  models();
  calibration::Calibration centre{};
  centre.gain_yaw = centre.gain_pitch = centre.gain_roll = 1.0f;
  ASSERT_TRUE(calibration::write_calibration_file(folder_ / "calibration.json", centre));

  constexpr std::size_t each = 15;  // frames per colour: the filters settle on the new angles
  std::vector<ScriptedFrame> frames;
  for (std::size_t i = 0; i < each; ++i) frames.push_back(frame(left_face, skin, FrameFormat::Mjpeg));
  for (std::size_t i = 0; i < each; ++i) frames.push_back(frame(right_face, other_skin, FrameFormat::Mjpeg));

  std::optional<output::FreeTrackBlock> first_block;
  std::optional<output::FreeTrackBlock> second_block;
  ASSERT_TRUE(play(std::move(frames), [&](std::size_t i) {
    clock_.advance(std::chrono::milliseconds(33));  // a camera at 30 frames per second
    // Waits on the session's thread, so the session publishes nothing meanwhile.
    if (i == each) first_block = block_settled_on(*output_, *status_->pose());
    if (i == 2 * each) second_block = block_settled_on(*output_, *status_->pose());
  }));

  const PoseSnapshot first = *seen_[each - 1].pose;
  const PoseSnapshot second = *seen_[2 * each - 1].pose;
  // Centre 0 and gain 1: the output has the sign of the face's angles, yaw and pitch
  // turned round for the game.
  EXPECT_LT(first.out_yaw, -1.0f);
  EXPECT_LT(first.out_pitch, -1.0f);
  EXPECT_GT(first.out_roll, 1.0f);
  EXPECT_GT(second.out_yaw, 1.0f);
  EXPECT_GT(second.out_roll, first.out_roll);
  ASSERT_TRUE(first_block) << "the writer never wrote the first output";
  ASSERT_TRUE(second_block) << "the writer never wrote the second output";
  EXPECT_LT(first_block->yaw, 0.0f);
  EXPECT_GT(second_block->yaw, 0.0f);
  EXPECT_GT(second_block->roll, first_block->roll);
  EXPECT_TRUE(writer_ends());
}

TEST_F(Session, APoseThatIsNotFinitePublishesNothingAndLeavesTheFiltersAsTheyWere) {
  models("test_face_detector.onnx", "test_head_pose_nonfinite.onnx");
  calibration::Calibration centre{};
  centre.gain_yaw = centre.gain_pitch = centre.gain_roll = 1.0f;
  ASSERT_TRUE(calibration::write_calibration_file(folder_ / "calibration.json", centre));
  // The variant pose model gives yaw NaN for a saturated red, pitch +inf and roll -inf
  // for a saturated green and blue.
  constexpr Rgb nan_yaw{255, 120, 120};
  constexpr Rgb infinite_pitch_and_roll{120, 255, 255};
  constexpr Rgb turned{60, 220, 200};  // no channel saturated
  enum Kind { Good, Broken };
  // The same good frames, once with broken ones between them and once without: the
  // clock moves only at good frames, so the filters see the same time steps.
  const auto run = [&](const std::vector<std::pair<Kind, Rgb>>& script) {
    status_->set_running(true);
    seen_.clear();
    cameras_ = camera::ScriptedCameraFacility();
    params_.status = status_;
    params_.output = output_;
    std::vector<ScriptedFrame> frames;
    for (const auto& [kind, colour] : script) frames.push_back(frame(left_face, colour));
    const auto result = play(std::move(frames), [&](std::size_t i) {
      if (i < script.size() && script[i].first == Good) clock_.advance(std::chrono::milliseconds(33));
    });
    EXPECT_TRUE(result);
    return seen_;
  };
  std::vector<std::pair<Kind, Rgb>> with_broken;
  std::vector<std::pair<Kind, Rgb>> good_only;
  const auto add = [&](Kind kind, Rgb colour, int count) {
    for (int i = 0; i < count; ++i) {
      with_broken.emplace_back(kind, colour);
      if (kind == Good) good_only.emplace_back(kind, colour);
    }
  };
  add(Good, skin, 5);
  add(Broken, nan_yaw, 2);
  add(Good, turned, 4);
  add(Broken, infinite_pitch_and_roll, 1);
  add(Good, skin, 12);

  const std::vector<Seen> broken = run(with_broken);
  const std::vector<Seen> reference = run(good_only);
  ASSERT_EQ(broken.size(), with_broken.size());
  ASSERT_EQ(reference.size(), good_only.size());
  std::size_t good = 0;
  for (std::size_t i = 0; i < broken.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(broken[i].pose);
    ASSERT_TRUE(broken[i].raw);
    if (with_broken[i].first == Broken) {
      EXPECT_EQ(broken[i].pose, broken[i - 1].pose) << "a broken frame publishes nothing";
      // The raw pose is written before anything is checked, as the model gave it.
      const bool nan_frame = with_broken[i].second.r == 255;
      EXPECT_EQ(std::isnan(broken[i].raw->yaw), nan_frame);
      EXPECT_TRUE(std::isnan(broken[i].raw->pitch) != nan_frame);
      continue;
    }
    const PoseSnapshot& pose = *broken[i].pose;
    for (const float angle : {pose.yaw, pose.pitch, pose.roll, pose.out_yaw, pose.out_pitch, pose.out_roll}) {
      EXPECT_TRUE(std::isfinite(angle));
    }
    EXPECT_EQ(pose, *reference[good].pose) << "good frame " << good;
    ++good;
  }
  // Centre 0: the relative yaw is the filtered yaw turned round, back on the skin.
  EXPECT_LT(broken.back().pose->yaw, -angle_of(skin.r) / 2) << "the output follows the face";
  EXPECT_LT(broken.back().pose->out_yaw, -1.0f);
}

TEST_F(Session, ClearingRunningEndsTheSessionWithinOneFrame) {
  models();
  std::vector<ScriptedFrame> frames;
  for (int i = 0; i < 6; ++i) frames.push_back(frame(left_face));
  for (auto& f : frames) cameras_.deliver(std::move(f));
  cameras_.repeat_frames(true);
  std::size_t calls = 0;
  cameras_.on_call([&](CameraCall call) {
    if (call == CameraCall::NextFrame && ++calls == 4) status_->set_running(false);
  });
  const auto before = status_->copy();
  std::thread session([&] { headless_session_thread(std::move(params_), SessionDeps{&cameras_, &clock_, {}}); });
  session.join();

  const std::vector<CameraCall> all = cameras_.calls();
  EXPECT_EQ(std::count(all.begin(), all.end(), CameraCall::NextFrame), 4);
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[all.size() - 2], CameraCall::StopCapture);
  EXPECT_EQ(all.back(), CameraCall::ReleaseCamera);
  const auto after = status_->copy();
  EXPECT_FALSE(after.running);
  EXPECT_FALSE(after.last_error);
  EXPECT_TRUE(after.pose) << "the last pose stays";
  EXPECT_FALSE(before.pose);
  EXPECT_TRUE(writer_ends());
}

TEST_F(Session, FrameRateComesFromTheMonotonicClock) {
  models();
  std::vector<ScriptedFrame> frames;
  frames.push_back(frame(left_face));               // 0: one second after the set-up
  frames.push_back(frame(left_face));               // 1: 250 ms later
  frames.push_back(frame(left_face));               // 2: at the same instant
  for (int i = 0; i < 3; ++i) frames.push_back(frame(std::nullopt));  // 3-5: no face
  frames.push_back(frame(left_face));               // 6: two seconds after frame 2
  ASSERT_TRUE(play(std::move(frames), [&](std::size_t i) {
    if (i == 0) clock_.advance(std::chrono::seconds(1));
    if (i == 1) clock_.advance(std::chrono::milliseconds(250));
    if (i >= 3 && i <= 6) clock_.advance(std::chrono::milliseconds(500));
  }));
  EXPECT_FLOAT_EQ(seen_[0].pose->fps, 1.0f);
  EXPECT_FLOAT_EQ(seen_[1].pose->fps, 4.0f);
  EXPECT_FLOAT_EQ(seen_[2].pose->fps, 1000.0f) << "no time between two frames counts as 1 ms";
  EXPECT_NEAR(seen_[6].pose->fps, 0.5f, 1e-4f);
}

TEST_F(Session, TheHeadlessThreadTracksWithItsOwnDeadZone) {
  models();
  // The centre 1.5 degrees from the face's yaw: inside the headless dead zone of 3.
  calibration::Calibration centre{};
  centre.center_yaw = angle_of(skin.r) - 1.5f;
  centre.gain_yaw = centre.gain_pitch = centre.gain_roll = 1.0f;
  ASSERT_TRUE(calibration::write_calibration_file(folder_ / "calibration.json", centre));
  const auto yaw_out = [&](auto body) {
    status_->set_running(true);
    seen_.clear();
    cameras_ = camera::ScriptedCameraFacility();
    SessionParams params = params_;
    params.dead_zone = 0.0f;
    std::vector<ScriptedFrame> frames;
    for (int i = 0; i < 10; ++i) frames.push_back(frame(left_face));
    cue(std::move(frames));
    std::thread session([&] { body(std::move(params), SessionDeps{&cameras_, &clock_, {}}); });
    session.join();
    EXPECT_FALSE(status_->last_error());
    return seen_.back().pose->out_yaw;
  };
  EXPECT_NE(yaw_out([](SessionParams p, SessionDeps d) { run_tracking_session(std::move(p), d); }), 0.0f);
  EXPECT_EQ(yaw_out([](SessionParams p, SessionDeps d) { headless_session_thread(std::move(p), d); }), 0.0f);
}

// Set-up failures: the thread entry reports the error, and nothing that lives beyond
// the session's thread was made.
TEST_F(Session, AMissingFaceModelEndsTheSessionBeforeAnythingIsShared) {
  std::vector<std::string> logged;
  log::install({.filter = log::Filter::default_filter(), .file = std::nullopt,
                .stderr_sink = [&](std::string_view line) { logged.emplace_back(line); }});
  const auto builder = inference::build_onnx_session(folder_ / face_model_file, true);
  ASSERT_FALSE(builder);

  run_entry();
  log::install({});

  const auto fields = status_->copy();
  EXPECT_FALSE(fields.running);
  ASSERT_TRUE(fields.last_error);
  EXPECT_EQ(*fields.last_error, "load face model: " + builder.error().text());
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_THAT(logged[0], HasSubstr("ERROR veltrane::tracking::pipeline: pipeline error: load face model: "));
  EXPECT_EQ(output_.use_count(), 1) << "a writer was started";
  EXPECT_FALSE(platform::FileMapping::open_read(raw_pose_mapping_name)) << "the raw-pose mapping was created";
  EXPECT_FALSE(platform::NamedEvent::open_for_modify(recenter_event_name)) << "the recenter event was created";
  EXPECT_TRUE(cameras_.calls().empty() ||
              cameras_.calls() == std::vector<CameraCall>{CameraCall::ListCameras});
}

TEST_F(Session, SetUpErrorsNameTheirStep) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string expected_start;
  };
  const CameraError stream_error = CameraError::open_stream("no stream today");
  const std::vector<Case> cases = {
      {"pose model missing",
       [this] { std::filesystem::copy_file(testing::bin_folder() / "test_face_detector.onnx", folder_ / face_model_file); },
       "load pose model: "},
      {"camera index", [this] { models(); params_.camera_index = 7; },
       "camera open failed (index 7): "},
      {"camera index past 32 bits",
       [this] { models(); params_.camera_index = std::numeric_limits<std::uint64_t>::max(); },
       "camera open failed (index 18446744073709551615): "},
      {"stream", [&, this] { models(); cameras_.fail_next(CameraCall::StartCapture, stream_error); },
       "camera stream failed: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    status_ = make_tracker_status();
    status_->set_running(true);
    std::filesystem::remove(folder_ / face_model_file);
    std::filesystem::remove(folder_ / pose_model_file);
    cameras_ = camera::ScriptedCameraFacility();
    SetUp();
    c.arrange();
    run_entry();
    const auto fields = status_->copy();
    EXPECT_FALSE(fields.running);
    ASSERT_TRUE(fields.last_error);
    EXPECT_THAT(*fields.last_error, StartsWith(c.expected_start));
    EXPECT_GT(fields.last_error->size(), c.expected_start.size()) << "the cause is missing";
    if (std::string_view(c.name) == "stream") {
      EXPECT_EQ(*fields.last_error, c.expected_start + stream_error.text());
    }
    EXPECT_EQ(output_.use_count(), 1) << "a writer was started";
    EXPECT_FALSE(platform::FileMapping::open_read(raw_pose_mapping_name));
    EXPECT_FALSE(platform::NamedEvent::open_for_modify(recenter_event_name));
    const auto calls = cameras_.calls();
    if (std::count(calls.begin(), calls.end(), CameraCall::OpenCamera) > 0 && calls.back() != CameraCall::OpenCamera) {
      EXPECT_EQ(calls.back(), CameraCall::ReleaseCamera) << "an opened camera is released";
    }
  }
}

// Errors in the frame loop end the writer as a normal stop does.
TEST_F(Session, FrameErrorsEndTheSessionAndItsWriter) {
  struct Case {
    const char* name;
    const char* face_model;
    const char* pose_model;
    bool corrupt_frame;
    bool camera_fails;
    std::string expected;  // the whole text, or its start when it ends in ": "
  };
  const CameraError read_error = CameraError::read_frame("unplugged");
  const std::vector<Case> cases = {
      {"pose output of 2 floats", "test_face_detector.onnx", "test_head_pose_2floats.onnx", false, false,
       "pose output too small: 2"},
      {"pose output of int64", "test_face_detector.onnx", "test_head_pose_int64.onnx", false, false,
       "extract pose: "},
      {"pose input of another size", "test_face_detector.onnx", "test_head_pose_wrong_input.onnx", false, false,
       "pose inference: "},
      {"detector output of int64", "test_face_detector_int64.onnx", "test_head_pose.onnx", false, false,
       "extract det: "},
      {"frame that does not decode", "test_face_detector.onnx", "test_head_pose.onnx", true, false,
       "frame decode: "},
      {"camera read", "test_face_detector.onnx", "test_head_pose.onnx", false, true,
       "camera frame: " + read_error.text()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(folder_ / face_model_file);
    std::filesystem::remove(folder_ / pose_model_file);
    cameras_ = camera::ScriptedCameraFacility();
    status_ = make_tracker_status();
    SetUp();
    models(c.face_model, c.pose_model);
    cameras_.deliver(frame(left_face));
    if (c.corrupt_frame) {
      cameras_.deliver(ScriptedFrame{frame_width, frame_height, FrameFormat::Mjpeg, {0xFF, 0xD8, 0x00, 0x01}});
    }
    if (c.camera_fails) cameras_.fail_next(CameraCall::NextFrame, read_error);
    cameras_.deliver(frame(left_face));
    run_entry();

    const auto fields = status_->copy();
    EXPECT_FALSE(fields.running);
    ASSERT_TRUE(fields.last_error);
    if (c.expected.ends_with(": ")) {
      EXPECT_THAT(*fields.last_error, StartsWith(c.expected));
      EXPECT_GT(fields.last_error->size(), c.expected.size());
    } else {
      EXPECT_EQ(*fields.last_error, c.expected);
    }
    EXPECT_TRUE(writer_ends());
    const auto calls = cameras_.calls();
    EXPECT_EQ(calls.back(), CameraCall::ReleaseCamera);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), CameraCall::StopCapture), 0)
        << "the error exit stops the stream by releasing the camera";
  }
}

// What the session offered its wink worker, kept by a stand-in for the worker.
struct OfferedFrames {
  std::mutex mutex;
  std::condition_variable ended_cv;
  std::vector<WinkFrame> frames;
  wink::WinkConfigStamp stamp;  // what the worker was given as the settings file's stamp
  int starts = 0;
  bool ended = false;
  bool run_set_at_end = true;

  bool wait_ended() {
    std::unique_lock lock(mutex);
    return ended_cv.wait_for(lock, std::chrono::seconds(20), [&] { return ended; });
  }
};

WinkWorkerBody keep_frames(const std::shared_ptr<OfferedFrames>& offered) {
  return [offered](bool, wink::WinkConfig, wink::WinkConfigStamp stamp, FrameReceiver frames, RunFlag run) {
    {
      std::lock_guard lock(offered->mutex);
      ++offered->starts;
      offered->stamp = stamp;
    }
    while (auto f = frames.receive()) {
      std::lock_guard lock(offered->mutex);
      offered->frames.push_back(std::move(*f));
    }
    std::lock_guard lock(offered->mutex);
    offered->ended = true;
    offered->run_set_at_end = run.is_set();
    offered->ended_cv.notify_all();
  };
}

TEST_F(Session, AFrameIsOfferedToTheWinkWorkerBeforeTheHeadPoseModelFails) {
  models("test_face_detector.onnx", "test_head_pose_2floats.onnx");
  params_.wink.enabled = true;
  params_.wink_stamp = 133'000'000'000'000'000;
  const auto offered = std::make_shared<OfferedFrames>();
  wink_worker_ = keep_frames(offered);
  const auto result = play({frame(left_face), frame(left_face)});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "pose output too small: 2");

  ASSERT_TRUE(offered->wait_ended()) << "the channel was never closed";
  std::lock_guard lock(offered->mutex);
  EXPECT_FALSE(offered->run_set_at_end) << "the run flag is cleared before the channel closes";
  EXPECT_EQ(offered->stamp, params_.wink_stamp) << "the stamp taken with the settings reaches the worker";
  ASSERT_EQ(offered->frames.size(), 1u);
  const WinkFrame& f = offered->frames[0];
  EXPECT_EQ(f.width, frame_width);
  EXPECT_EQ(f.height, frame_height);
  EXPECT_EQ(f.rgb, picture(left_face));
  // The detector's box of the face, as fractions of the frame.
  constexpr float pixel = 2.0f;
  EXPECT_NEAR(f.box_min[0] * frame_width, left_face.x, pixel);
  EXPECT_NEAR(f.box_min[1] * frame_height, left_face.y, pixel);
  EXPECT_NEAR(f.box_max[0] * frame_width, left_face.x + left_face.w, pixel);
  EXPECT_NEAR(f.box_max[1] * frame_height, left_face.y + left_face.h, pixel);
}

TEST_F(Session, WithTheWinkActionOffAtTheStartNoWorkerIsStarted) {
  models();
  params_.wink.enabled = false;
  const auto offered = std::make_shared<OfferedFrames>();
  wink_worker_ = keep_frames(offered);
  ASSERT_TRUE(play({frame(left_face), frame(left_face), frame(left_face)}));
  std::lock_guard lock(offered->mutex);
  EXPECT_EQ(offered->starts, 0);
}

TEST_F(Session, TrackingGoesOnWhenTheWinkWorkerCannotStart) {
  models();  // no wink models beside them
  params_.wink.enabled = true;
  main::testing::CapturedLog log;
  std::vector<ScriptedFrame> frames;
  for (int i = 0; i < 5; ++i) frames.push_back(frame(left_face));
  ASSERT_TRUE(play(std::move(frames)));
  for (const Seen& s : seen_) EXPECT_TRUE(s.pose);

  const std::string warning = "  WARN veltrane::wink: wink disabled: wink models not found next to exe (";
  veltrane::testing::eventually([&] { return log.text().find(warning) != std::string::npos; }, std::chrono::seconds(20),
                      std::chrono::milliseconds(5));
  EXPECT_THAT(log.text(), HasSubstr(warning));
}

#ifndef _WIN32
// The worker's clock is read once per frame it takes from the channel: counting the
// readings tells the session's thread when the worker has taken the frames offered.
class CountingWinkClock final : public wink::WinkClock {
 public:
  Instant now() override {
    std::lock_guard lock(mutex_);
    ++readings_;
    changed_.notify_all();
    return std::chrono::steady_clock::now();
  }
  void sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
  bool wait_for_readings(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return readings_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t readings_ = 0;
};

TEST_F(Session, MarkersThatPartPressLeftShiftAndMarkersThatMeetReleaseIt) {
  models();
  std::filesystem::copy_file(testing::bin_folder() / "test_face_landmarks.onnx", folder_ / wink::landmark_model_file);
  std::filesystem::copy_file(testing::bin_folder() / "test_face_blendshapes.onnx",
                             folder_ / wink::blendshape_model_file);
  params_.wink.require_ads = false;
  params_.wink.require_focus = false;
  params_.wink.enabled = true;
  wink::reset_held_keys_for_testing();
  platform::standin::clear_recorded_keyboard_events();
  // The worker's thread holds its own share of the clock: it may still read it after the test.
  const auto clock = std::make_shared<CountingWinkClock>();
  wink_worker_ = [clock](bool cpu_only, wink::WinkConfig config, wink::WinkConfigStamp stamp, FrameReceiver frames,
                         RunFlag run) {
    wink::wink_thread(cpu_only, std::move(config), stamp, std::move(frames), std::move(run), {clock.get()});
  };

  const auto face = [](const testing::WinkFace& f) {
    return camera::make_frame(FrameFormat::RawRgb, frame_width, frame_height, f.rgb());
  };
  std::vector<ScriptedFrame> frames;
  frames.push_back(face(testing::WinkFace::open()));
  frames.push_back(face(testing::WinkFace::open()));
  frames.push_back(face(testing::WinkFace::winking()));
  frames.push_back(face(testing::WinkFace::winking()));
  frames.push_back(face(testing::WinkFace::open()));
  frames.push_back(face(testing::WinkFace::open()));
  const std::size_t count = frames.size();
  std::vector<platform::KeyboardEvent> while_running;
  bool worker_kept_up = true;
  ASSERT_TRUE(play(std::move(frames), [&](std::size_t i) {
    // Each frame is offered only once the worker has taken the one before (one reading
    // at its set-up's end, then one per frame), so none is dropped for a busy worker.
    if (i > 0) worker_kept_up = worker_kept_up && clock->wait_for_readings(i + 1);
    // The worker has taken the last frame, so it has handled the one before it, an
    // open pair of eyes, and it has not ended yet.
    if (i == count) while_running = platform::standin::recorded_keyboard_events();
  }));
  EXPECT_TRUE(worker_kept_up);
  const std::vector<platform::KeyboardEvent> expected = {wink::scan_code_event(42, false),
                                                         wink::scan_code_event(42, true)};
  EXPECT_EQ(while_running, expected);
}
#endif

}  // namespace
}  // namespace veltrane::tracking::pipeline
