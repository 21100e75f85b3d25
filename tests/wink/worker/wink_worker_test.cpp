// The wink worker, run on the test's own thread: the frames wait in the channel one at
// a time, the driven clock's reading at the start of each frame is where the test
// acts (moves the clock, edits "wink.json", presses the right button, offers the next
// frame), and the stand-in records the key events of each frame.
#include "wink/wink_worker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "inference/onnx_runtime.h"
#include "main/capture.h"
#include "platform/standin/input_testing.h"
#include "support/test_folder.h"
#include "support/wink_face.h"
#include "wink/key_output.h"
#include "wink/wink_models.h"

namespace veltrane::wink {
namespace {

using platform::KeyboardEvent;
using tracking::pipeline::FrameSender;
using tracking::pipeline::make_frame_channel;
using veltrane::testing::WinkFace;
namespace standin = platform::standin;
using Events = std::vector<KeyboardEvent>;

KeyboardEvent down(std::uint16_t code) { return {0, code, 0x0008, 0, 0}; }
KeyboardEvent up(std::uint16_t code) { return {0, code, 0x000A, 0, 0}; }

const WinkFrame open_eyes = WinkFace::open().frame();
const WinkFrame wink = WinkFace::winking().frame();

// A clock that moves only when the test moves it, or by a Tap's pause. Each reading
// first calls the test's hook with the number of readings before it.
class DrivenClock final : public WinkClock {
 public:
  Instant now() override {
    if (on_now) on_now(readings++);
    return instant;
  }
  void sleep(std::chrono::milliseconds duration) override {
    pauses.push_back(duration);
    instant += duration;
  }
  void advance(std::chrono::nanoseconds by) { instant += by; }

  std::function<void(std::size_t)> on_now;
  std::size_t readings = 0;
  Instant instant = Instant(std::chrono::hours(1));
  std::vector<std::chrono::milliseconds> pauses;
};

// One frame of a script and what the test does just before the worker handles it.
struct Step {
  const WinkFrame& frame;
  std::function<void()> before = {};
};

// The keys that the gates let through with no one aiming and no game in front.
WinkConfig ungated(WinkMode mode = WinkMode::Hold, std::vector<std::uint16_t> keys = {42}) {
  WinkConfig config;
  config.mode = mode;
  config.keys = std::move(keys);
  config.require_ads = false;
  config.require_focus = false;
  return config;
}

class Worker : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(inference::init_onnx_runtime()); }

  void SetUp() override {
    reset_held_keys_for_testing();
    standin::clear_recorded_keyboard_events();
    standin::set_right_button_state(0);
    standin::set_foreground_process_image(std::nullopt);
  }
  void TearDown() override {
    standin::set_right_button_state(0);
    standin::set_foreground_process_image(std::nullopt);
  }

  void models(const char* landmarks = "test_face_landmarks.onnx", const char* blendshapes = "test_face_blendshapes.onnx") {
    std::filesystem::copy_file(veltrane::testing::bin_folder() / landmarks, folder_ / landmark_model_file);
    std::filesystem::copy_file(veltrane::testing::bin_folder() / blendshapes, folder_ / blendshape_model_file);
  }

  // Writes "wink.json" with a last-write stamp other than the one it had (two writes
  // within one tick of the file system's clock would otherwise share one).
  void write_config(const WinkConfig& config) {
    const auto path = folder_ / "wink.json";
    std::error_code error;
    const auto before = std::filesystem::last_write_time(path, error);
    folder_.write("wink.json", wink_config_text(config));
    if (!error) std::filesystem::last_write_time(path, before + std::chrono::seconds(1));
  }
  void remove_config() { std::filesystem::remove(folder_ / "wink.json"); }
  void due() { clock_.advance(reload_check_interval); }

  // Runs the worker over the steps, with the settings file's stamp taken now, as a
  // session takes it with its copy of the settings; events[i] holds what frame i sent,
  // the last entry also what the worker's exit sent. The channel closes after the last
  // frame.
  std::expected<void, EngineError> play(WinkConfig config, const std::vector<Step>& steps) {
    const WinkConfigStamp stamp = wink_config_stamp();
    auto [sender, receiver] = make_frame_channel();
    sender_.emplace(std::move(sender));
    if (!steps.empty()) sender_->offer(WinkFrame(steps[0].frame));
    events_.assign(steps.size(), {});
    clock_.on_now = [&](std::size_t reading) {
      if (reading == 0) return;  // the end of the set-up
      const std::size_t k = reading - 1;
      frames_started_ = k + 1;
      if (k > 0) events_[k - 1] = take_events();
      if (steps[k].before) steps[k].before();
      if (k + 1 < steps.size()) {
        sender_->offer(WinkFrame(steps[k + 1].frame));
      } else {
        sender_.reset();
      }
    };
    auto result = run_wink_worker(true, std::move(config), stamp, std::move(receiver), run_, {&clock_, build_session_});
    if (frames_started_ > 0) events_[frames_started_ - 1] = take_events();
    sender_.reset();
    return result;
  }

  static Events take_events() {
    Events events = standin::recorded_keyboard_events();
    standin::clear_recorded_keyboard_events();
    return events;
  }

  veltrane::testing::TestFolder folder_;
  veltrane::testing::ExecutableFolderOverride exe_folder_{folder_.path()};
  DrivenClock clock_;
  WinkSessionBuilder build_session_;  // empty: the runtime's own
  tracking::pipeline::RunFlag run_ = tracking::pipeline::RunFlag::create();
  std::optional<FrameSender> sender_;
  std::vector<Events> events_;
  std::size_t frames_started_ = 0;
};

TEST_F(Worker, AMissingOrUnreadableModelDisablesTheWinkActionWithAWarning) {
  struct Case {
    const char* landmarks;   // copied under the landmark model's name, or nothing
    const char* blendshapes;
    std::string reason;
  };
  const std::string landmark_path = (folder_ / landmark_model_file).string();
  const std::string blendshape_path = (folder_ / blendshape_model_file).string();
  const std::string missing = "wink models not found next to exe (" + landmark_path + " / " + blendshape_path + ")";
  const Case cases[] = {
      {nullptr, "test_face_blendshapes.onnx", missing},
      {"test_face_landmarks.onnx", nullptr, missing},
      {"test_face_detector.onnx", "test_face_blendshapes.onnx", ""},  // runs, but the wrong model: no error here
      {"not_a_model", "test_face_blendshapes.onnx", "load landmark model: load model " + landmark_path + ": "},
      {"test_face_landmarks.onnx", "not_a_model", "load blendshape model: load model " + blendshape_path + ": "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    std::filesystem::remove(folder_ / landmark_model_file);
    std::filesystem::remove(folder_ / blendshape_model_file);
    const auto place = [&](const char* file, const char* as) {
      if (file == nullptr) return;
      if (std::string_view(file) == "not_a_model") folder_.write(as, "not a model");
      else std::filesystem::copy_file(veltrane::testing::bin_folder() / file, folder_ / as);
    };
    place(c.landmarks, landmark_model_file);
    place(c.blendshapes, blendshape_model_file);

    main::testing::CapturedLog log;
    auto [sender, receiver] = make_frame_channel();
    sender.offer(WinkFrame(wink));
    { [[maybe_unused]] auto closed = std::move(sender); }
    wink_thread(true, ungated(), std::nullopt, std::move(receiver), run_, {&clock_});
    const std::string text = log.text();
    if (c.reason.empty()) {
      EXPECT_EQ(text, "");
    } else {
      EXPECT_THAT(text, ::testing::HasSubstr("  WARN veltrane::wink: wink disabled: " + c.reason));
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
  }
  EXPECT_TRUE(standin::recorded_keyboard_events().empty());
}

TEST_F(Worker, HoldKeepsTheKeyDownThroughTheWink) {
  models();
  ASSERT_TRUE(play(ungated(), {{open_eyes}, {wink}, {wink}, {open_eyes}, {open_eyes}}));
  EXPECT_EQ(events_, (std::vector<Events>{{}, {down(42)}, {}, {up(42)}, {}}));
}

TEST_F(Worker, TapPausesOnTheWorkersClock) {
  models();
  ASSERT_TRUE(play(ungated(WinkMode::Tap, {29, 46}), {{wink}, {wink}}));
  EXPECT_EQ(events_, (std::vector<Events>{{down(29), down(46), up(46), up(29)}, {}}));
  EXPECT_EQ(clock_.pauses, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(30)}));
}

TEST_F(Worker, AFrameTheModelsCannotReadChangesNothing) {
  models();
  WinkFrame broken = wink;
  broken.rgb.resize(10);
  // Aiming toggles: pressed on frame 0, released on the broken frame, pressed on frame 2.
  // Had the broken frame been read, frame 2 would be a new press and end the aiming.
  WinkConfig config = ungated();
  config.require_ads = true;
  config.ads_toggle = true;
  ASSERT_TRUE(play(config, {{wink, [] { standin::set_right_button_state(0x8000); }},
                            {broken, [] { standin::set_right_button_state(0); }},
                            {wink, [] { standin::set_right_button_state(0x8000); }},
                            {open_eyes}}));
  EXPECT_EQ(events_, (std::vector<Events>{{down(42)}, {}, {}, {up(42)}}));
}

TEST_F(Worker, TheGatesFollowTheRightButtonAndTheForegroundImage) {
  models();
  WinkConfig config = ungated();
  config.require_ads = true;
  config.require_focus = true;
  const auto game = [] { standin::set_foreground_process_image(u"C:\\Games\\StarCitizen.exe"); };
  const auto other = [] { standin::set_foreground_process_image(u"C:\\StarCitizen\\launcher.exe"); };
  ASSERT_TRUE(play(config, {{wink, game},                                            // not aiming
                            {wink, [] { standin::set_right_button_state(0x8000); }},  // aiming in the game
                            {wink, other},                                           // another program in front
                            {wink, game}}));
  EXPECT_EQ(events_, (std::vector<Events>{{}, {down(42)}, {up(42)}, {down(42), up(42)}}));
}

TEST_F(Worker, DeletingTheFileWhileAKeyIsDownReleasesItAndBringsTheDefaults) {
  models();
  write_config(ungated(WinkMode::Hold, {30}));
  ASSERT_TRUE(play(load_wink_config(),
                   {{wink},
                    {wink,
                     [&] {
                       remove_config();
                       due();
                       // The defaults need aiming in the game.
                       standin::set_right_button_state(0x8000);
                       standin::set_foreground_process_image(u"Z:\\StarCitizen.exe");
                     }},
                    {open_eyes}}));
  // Released with the old keys before the defaults (Left Shift, Hold) take effect.
  EXPECT_EQ(events_, (std::vector<Events>{{down(30)}, {up(30), down(42)}, {up(42)}}));
}

TEST_F(Worker, AFileCreatedLaterIsReadAtTheFirstCheckAfterSevenTenthsOfASecond) {
  models();
  WinkConfig later = ungated(WinkMode::Hold, {30});
  later.trigger = 0.5f;  // the winking face no longer counts
  ASSERT_TRUE(play(ungated(),
                   {{wink},
                    {wink, [&] { write_config(later); clock_.advance(reload_check_interval - std::chrono::nanoseconds(1)); }},
                    {wink, [&] { clock_.advance(std::chrono::nanoseconds(1)); }},  // exactly 0.7 s: a check
                    {wink}}));
  EXPECT_EQ(events_, (std::vector<Events>{{down(42)}, {}, {up(42)}, {}}));
}

TEST_F(Worker, AnEditSavedWhileTheModelsLoadIsReadAtTheFirstCheck) {
  models();
  write_config(ungated(WinkMode::Hold, {42}));
  // The models load slowly: the user saves an edit in the Settings tab meanwhile.
  build_session_ = [&](const std::filesystem::path& model, bool cpu_only) {
    if (model.filename() == landmark_model_file) write_config(ungated(WinkMode::Hold, {30}));
    return inference::build_onnx_session(model, cpu_only);
  };
  ASSERT_TRUE(play(load_wink_config(), {{wink, [&] { due(); }}, {open_eyes}}));
  EXPECT_EQ(events_, (std::vector<Events>{{down(30)}, {up(30)}}));
}

TEST_F(Worker, ChecksAreSevenTenthsApartFromTheLastCheckNotTheLastChange) {
  models();
  write_config(ungated());
  WinkConfig tap = ungated(WinkMode::Tap);
  ASSERT_TRUE(play(load_wink_config(),
                   {{open_eyes, [&] { due(); }},                     // a check: nothing changed
                    {wink, [&] { write_config(tap); clock_.advance(std::chrono::milliseconds(600)); }},
                    {open_eyes, [&] { clock_.advance(std::chrono::milliseconds(100)); }},  // 0.7 s after the check
                    {wink}}));
  EXPECT_EQ(events_, (std::vector<Events>{{}, {down(42)}, {up(42)}, {down(42), up(42)}}));
}

TEST_F(Worker, ARewriteWithAnEqualStampIsNoChange) {
  models();
  write_config(ungated());
  const auto stamp = std::filesystem::last_write_time(folder_ / "wink.json");
  WinkConfig off = ungated();
  off.enabled = false;
  ASSERT_TRUE(play(load_wink_config(), {{wink},
                                        {wink,
                                         [&] {
                                           folder_.write("wink.json", wink_config_text(off));
                                           std::filesystem::last_write_time(folder_ / "wink.json", stamp);
                                           due();
                                         }},
                                        {open_eyes}}));
  EXPECT_EQ(events_, (std::vector<Events>{{down(42)}, {}, {up(42)}}));
}

TEST_F(Worker, DisablingWhileToggleIsOnReleasesAndSkipsFramesUntilEnabledAgain) {
  models();
  write_config(ungated(WinkMode::Toggle));
  WinkConfig off = ungated(WinkMode::Toggle);
  off.enabled = false;
  WinkConfig on = ungated(WinkMode::Toggle);
  ASSERT_TRUE(play(load_wink_config(), {{wink},
                                        {open_eyes, [&] { write_config(off); due(); }},
                                        {wink},
                                        {wink, [&] { write_config(on); due(); }},  // a fresh detector
                                        {open_eyes}}));
  EXPECT_EQ(events_, (std::vector<Events>{{down(42)}, {up(42)}, {}, {down(42)}, {up(42)}}));
}

TEST_F(Worker, AModeChangedWhileDownReleasesFirstAndToggleStartsOff) {
  models();
  write_config(ungated(WinkMode::Hold));
  ASSERT_TRUE(play(load_wink_config(),
                   {{wink}, {wink, [&] { write_config(ungated(WinkMode::Toggle)); due(); }}, {open_eyes}}));
  // The same wink counts again for the fresh detector: Toggle goes on; the exit lets go.
  EXPECT_EQ(events_, (std::vector<Events>{{down(42)}, {up(42), down(42)}, {up(42)}}));
}

TEST_F(Worker, AStopWhileHeldReleasesAndDropsTheFrameWaitingInTheSlot) {
  models();
  ASSERT_TRUE(play(ungated(WinkMode::Toggle), {{wink, [&] { run_.clear(); }}, {open_eyes}, {wink}}));
  EXPECT_EQ(frames_started_, 1u) << "the frame offered after the stop is never handled";
  EXPECT_EQ(events_[0], (Events{down(42), up(42)}));
  EXPECT_TRUE(held_keys().empty());
}

TEST_F(Worker, AClosedChannelEndsTheWorkerWithItsKeysUp) {
  models();
  ASSERT_TRUE(play(ungated(WinkMode::Hold, {29, 46}), {{wink}}));
  EXPECT_EQ(events_, (std::vector<Events>{{down(29), down(46), up(46), up(29)}}));
  EXPECT_TRUE(held_keys().empty());
}

}  // namespace
}  // namespace veltrane::wink
