// The key events as the system receives them, the record of held keys that the end of
// the process empties, and the right button and foreground image as the worker reads
// them, all through the in-process stand-ins.
#include "wink/key_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/standin/input_testing.h"
#include "wink/wink_detection.h"

namespace veltrane::wink {
namespace {

using platform::KeyboardEvent;
namespace standin = platform::standin;

class KeyOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_held_keys_for_testing();
    standin::clear_recorded_keyboard_events();
  }
  void TearDown() override { reset_held_keys_for_testing(); }
};

KeyboardEvent down(std::uint16_t code) { return {0, code, 0x0008, 0, 0}; }
KeyboardEvent up(std::uint16_t code) { return {0, code, 0x000A, 0, 0}; }

TEST_F(KeyOutput, CtrlCGoesDownInOrderAndUpInReverseAsScanCodes) {
  const std::vector<std::uint16_t> keys = {29, 46};
  press_keys(keys);
  EXPECT_EQ(held_keys(), keys);
  release_keys(keys);
  EXPECT_TRUE(held_keys().empty());
  // Virtual key 0, scan-code flag without the extended flag, time and extra 0.
  EXPECT_EQ(standin::recorded_keyboard_events(), (std::vector{down(29), down(46), up(46), up(29)}));
}

TEST_F(KeyOutput, EmptyListsSendNothing) {
  press_keys({});
  release_keys({});
  EXPECT_TRUE(standin::recorded_keyboard_events().empty());
}

TEST_F(KeyOutput, TheEndOfTheProcessReleasesEveryHeldKeyLastFirstAndRefusesLaterPresses) {
  // Two workers' keys: one holds Left Shift, the other Left Ctrl and C.
  press_keys(std::vector<std::uint16_t>{42});
  press_keys(std::vector<std::uint16_t>{29, 46});
  standin::clear_recorded_keyboard_events();

  release_all_held_keys();
  EXPECT_EQ(standin::recorded_keyboard_events(), (std::vector{up(46), up(29), up(42)}));
  EXPECT_TRUE(held_keys().empty());

  standin::clear_recorded_keyboard_events();
  press_keys(std::vector<std::uint16_t>{42});
  EXPECT_TRUE(standin::recorded_keyboard_events().empty());
  EXPECT_TRUE(held_keys().empty());
  // Releases still go out: a worker that held keys sends its key-ups as usual.
  release_keys(std::vector<std::uint16_t>{42});
  EXPECT_EQ(standin::recorded_keyboard_events(), (std::vector{up(42)}));
}

TEST_F(KeyOutput, AReleaseLeavesAnotherWorkersHoldOfTheSameKey) {
  press_keys(std::vector<std::uint16_t>{42});
  press_keys(std::vector<std::uint16_t>{42, 30});
  release_keys(std::vector<std::uint16_t>{42});
  EXPECT_EQ(held_keys(), (std::vector<std::uint16_t>{42, 30}));
}

TEST_F(KeyOutput, NoKeyStaysDownWhenTheProcessEndsDuringAWorkersPresses) {
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    const std::vector<std::uint16_t> keys = {29, 46};
    while (!stop.load()) {
      press_keys(keys);
      release_keys(keys);
      press_keys(keys);
    }
  });
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (standin::recorded_keyboard_events().size() < 100 && std::chrono::steady_clock::now() < limit) {
    std::this_thread::yield();
  }
  release_all_held_keys();
  stop = true;
  worker.join();

  // Every key that went down came up again, and none went down after the end began.
  int down_count[256] = {};
  for (const KeyboardEvent& e : standin::recorded_keyboard_events()) {
    if (e.flags == 0x0008) ++down_count[e.scan_code];
    else if (down_count[e.scan_code] > 0) --down_count[e.scan_code];
  }
  EXPECT_EQ(down_count[29], 0);
  EXPECT_EQ(down_count[46], 0);
}

TEST(WinkInputs, TheRightButtonAndTheForegroundImageAreReadEachTime) {
  bool aim = false;
  standin::set_right_button_state(0x8001);
  EXPECT_TRUE(read_aim(aim, false, false));
  EXPECT_TRUE(aim);
  standin::set_right_button_state(0x0001);
  EXPECT_FALSE(read_aim(aim, true, false));
  EXPECT_FALSE(aim);
  standin::set_right_button_state(0);

  standin::set_foreground_process_image(u"C:\\Games\\StarCitizen.exe");
  EXPECT_TRUE(game_has_focus());
  standin::set_foreground_process_image(u"C:\\StarCitizen\\other.exe");
  EXPECT_FALSE(game_has_focus());
  standin::set_foreground_process_image(std::nullopt);  // no window, no process, a failed query
  EXPECT_FALSE(game_has_focus());
}

}  // namespace
}  // namespace veltrane::wink
