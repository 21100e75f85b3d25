// The F9 hot-key thread: a real key press under Windows (a display is needed there),
// the stand-in's press in the native build.
#include "main/recenter_hotkey.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "capture.h"
#include "main/shell_names.h"
#include "platform/named_event.h"
#ifdef _WIN32
#include <windows.h>
#else
#include "platform/standin/testing.h"
#endif

namespace veltrane::main {
namespace {

using platform::NamedEvent;

void press_f9() {
#ifdef _WIN32
  INPUT keys[2] = {};
  keys[0].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = VK_F9;
  keys[1] = keys[0];
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, keys, sizeof(INPUT));
#else
  platform::standin::press_hotkey(0x78);
#endif
}

// Presses F9 until the event is set: a press before the thread has registered the key
// reaches no one.
bool press_until_set(const NamedEvent& event) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    press_f9();
    if (event.wait(std::chrono::milliseconds(200)) == NamedEvent::WaitResult::Signalled) return true;
  }
  return false;
}

// One hot-key thread for this test process, as in a headless tracker; it runs on.
void start_hotkey_thread_once() {
  static std::once_flag once;
  std::call_once(once, [] { std::thread(recenter_hotkey_loop).detach(); });
}

TEST(RecenterHotkey, EachF9PressSetsTheRecenterEvent) {
  auto event = NamedEvent::create(recenter_event_name, platform::NameApi::Wide);
  ASSERT_TRUE(event);
  start_hotkey_thread_once();
  ASSERT_TRUE(press_until_set(*event));
  ASSERT_TRUE(event->reset());
  // The loop goes on after a press.
  EXPECT_TRUE(press_until_set(*event));
}

TEST(RecenterHotkey, F9HeldElsewhereGivesTheWarningAndEndsTheThread) {
  auto event = NamedEvent::create(recenter_event_name, platform::NameApi::Wide);
  ASSERT_TRUE(event);
  start_hotkey_thread_once();
  ASSERT_TRUE(press_until_set(*event));  // the first thread holds F9 now

  testing::CapturedLog log;
  auto ended = std::make_shared<std::promise<void>>();
  auto future = ended->get_future();
  std::thread([ended] {
    recenter_hotkey_loop();
    ended->set_value();
  }).detach();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const std::string logged = log.text();
  EXPECT_TRUE(logged.ends_with("  WARN veltrane: could not register F9 recenter hotkey (already in use?)\n")) << logged;
  EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1);
}

}  // namespace
}  // namespace veltrane::main
