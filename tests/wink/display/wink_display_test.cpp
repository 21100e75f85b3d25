#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "key_window.h"
#include "main/running_tracker.h"
#include "platform/foreground_process.h"
#include "platform/mouse_buttons.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/test_folder.h"
#include "wink/key_output.h"
#include "wink/wink_config.h"
#include "wink/wink_detection.h"

namespace veltrane::wink {
namespace {

using testing::KeyMessage;
using testing::KeyWindow;
using testing::key_down;
using testing::key_up;

TEST(WinkKeys, ScanCodeEventsReachTheForegroundWindowInOrder) {
  KeyWindow window;
  ASSERT_NE(window.handle(), nullptr);
  ASSERT_TRUE(window.bring_to_front());
  reset_held_keys_for_testing();
  const std::vector<std::uint16_t> keys = {29, 46};  // Left Ctrl, C
  press_keys(keys);
  release_keys(keys);
  ASSERT_TRUE(window.wait_for_count(4)) << window.messages().size();
  // Virtual key 0: the events carry only their scan codes.
  EXPECT_EQ(window.messages(), (std::vector<KeyMessage>{key_down(29), key_down(46), key_up(46), key_up(29)}));
}

void click_right(bool down) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
  ASSERT_EQ(SendInput(1, &input, sizeof(INPUT)), 1u);
}

// The system takes an injected button a moment later: waits (with a limit) until the
// state reads as asked.
bool right_button_reads(bool down) {
  return veltrane::testing::eventually([&] { return right_button_down(platform::right_button_async_state()) == down; },
                             std::chrono::seconds(10), std::chrono::milliseconds(5));
}

TEST(WinkAim, TheAimGateFollowsInjectedRightButtonPresses) {
  KeyWindow window;
  ASSERT_TRUE(window.bring_to_front());
  bool hold = false;
  bool toggle = false;
  bool prev = false;
  const auto frame = [&] {
    const bool pressed = read_aim(hold, prev, false);
    (void)read_aim(toggle, prev, true);
    prev = pressed;
  };
  frame();
  EXPECT_FALSE(hold);
  EXPECT_FALSE(wink_gate(true, hold, true));

  for (const bool second : {false, true}) {
    click_right(true);
    ASSERT_TRUE(right_button_reads(true));
    frame();
    EXPECT_TRUE(hold);
    EXPECT_EQ(toggle, !second) << "each new press flips a toggled aim";
    EXPECT_EQ(wink_gate(true, hold, true), true);
    click_right(false);
    ASSERT_TRUE(right_button_reads(false));
    frame();
    EXPECT_FALSE(hold);
    EXPECT_EQ(toggle, !second);
  }
}

// The helper program, copied under a name, in front.
class Foreground : public ::testing::Test {
 protected:
  std::unique_ptr<veltrane::testing::Child> start_as(const std::filesystem::path& relative) {
    const auto program = folder_.path() / relative;
    std::filesystem::create_directories(program.parent_path());
    std::filesystem::copy_file(veltrane::testing::bin_folder() / "foreground_window.exe", program,
                               std::filesystem::copy_options::overwrite_existing);
    // Without a console window of its own, which could take the front from it.
    const veltrane::testing::ChildOptions options;
    auto child = veltrane::testing::Child::start(program, options);
    if (child == nullptr) return child;
    EXPECT_TRUE(child->wait_for_err("foreground", std::chrono::seconds(20))) << child->err_so_far();
    return child;
  }

  veltrane::testing::TestFolder folder_;
};

TEST_F(Foreground, TheGameInFrontOpensTheFocusGateAndAnyOtherProgramClosesIt) {
  {
    auto game = start_as("Games/StarCitizen.exe");
    ASSERT_NE(game, nullptr);
    const auto image = platform::foreground_process_image();
    ASSERT_TRUE(image);
    EXPECT_TRUE(game_has_focus()) << std::string(image->begin(), image->end());

    // What one query of the foreground process costs here, for the record.
    constexpr int queries = 200;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < queries; ++i) (void)game_has_focus();
    const auto spent = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    std::printf("focus query: %.1f us each over %d queries\n", spent / queries, queries);
  }
  {
    auto other = start_as("StarCitizen/Launcher.exe");
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(game_has_focus()) << "a folder named StarCitizen does not count";
  }
}

// A running headless tracker whose scripted camera shows a winking face.
class WinkingTracker : public main::RunningTracker {
 protected:
  void SetUp() override {
    RunningTracker::SetUp();
    std::filesystem::copy_file(veltrane::testing::bin_folder() / "test_face_landmarks.onnx",
                               sandbox.folder() / "face_landmarks_detector.onnx");
    std::filesystem::copy_file(veltrane::testing::bin_folder() / "test_face_blendshapes.onnx",
                               sandbox.folder() / "face_blendshapes.onnx");
    WinkConfig config;  // Left Shift, Hold
    config.require_ads = false;
    config.require_focus = false;
    folder.write("wink.json", wink_config_text(config));
    // The test's key window holds Wine's desktop, and so the tracker's F9, open.
    waits_for_f9 = false;
  }
};

TEST_F(WinkingTracker, AWinkHoldsLeftShiftUntilTheTrackerIsStopped) {
  KeyWindow window;
  ASSERT_TRUE(window.bring_to_front());
  auto options = sandbox.options({L"--start", L"--backend", L"cpu"});
  options.environment[L"VELTRANE_SCRIPTED_FACE"] = L"wink";
  auto tracker = veltrane::testing::Child::start(tracker_exe, options);
  ASSERT_NE(tracker, nullptr);
  ASSERT_TRUE(window.wait_for_count(1, main::hang_limit)) << tracker->err_so_far();
  EXPECT_EQ(window.messages(), (std::vector<KeyMessage>{key_down(42)}));

  // The face winks on: the key stays down while the tracker runs, and its process's
  // end lets go of it.
  const auto result = stop(*tracker);
  EXPECT_EQ(result.exit_code, 0u) << result.err;
  ASSERT_TRUE(window.wait_for(
      [](const std::vector<KeyMessage>& m) { return !m.empty() && m.back() == key_up(42); }, main::hang_limit))
      << result.err;
  for (const KeyMessage& m : window.messages()) EXPECT_EQ(m.scan_code, 42u);
  EXPECT_EQ(window.messages().front(), key_down(42));
}

}  // namespace
}  // namespace veltrane::wink
