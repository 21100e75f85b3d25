// The `--calibrate` mode in this process, with the overlay's window and transparency
// thread replaced.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>

#include "capture.h"
#include "main/entry.h"

namespace veltrane::main {
namespace {

// A transparency thread that says it started and then never ends, as the real one may
// still sleep when the mode returns. A thread that is still ending while the test
// process exits could meet the runtime's teardown; a blocked one is simply stopped.
std::function<void()> thread_that_stays(std::shared_ptr<std::promise<void>> started) {
  auto never = std::make_shared<std::promise<void>>();
  return [started, never] {
    started->set_value();
    never->get_future().wait();
  };
}

std::vector<Argument> arguments(std::initializer_list<const char*> options) {
  std::vector<Argument> list{std::string("veltrane.exe")};
  for (const char* option : options) list.emplace_back(option);
  return list;
}

TEST(CalibrateMode, StartsTheTransparencyThreadRunsTheWindowAndEndsWithZero) {
  testing::CapturedLog log;
  auto captured = std::make_shared<testing::Captured>();
  auto thread_ran = std::make_shared<std::promise<void>>();
  int windows = 0;

  Dependencies d;
  d.console = testing::Captured::console(captured);
  d.overlay_transparency_thread = thread_that_stays(thread_ran);  // nobody waits for it
  d.calibration_window = [&] { ++windows; };
  auto ran = thread_ran->get_future();

  // --stop loses to --calibrate.
  EXPECT_EQ(run(arguments({"--stop", "--calibrate"}), d), 0);
  EXPECT_EQ(windows, 1);
  ASSERT_EQ(ran.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(captured->out() + captured->err(), "");

  // No logging was set up: the test's own destination still gets the events.
  log::warn("veltrane", "after the overlay");
  EXPECT_NE(log.text().find("after the overlay"), std::string::npos);
}

TEST(CalibrateMode, EndsWithZeroWithoutAWindow) {
  auto thread_ran = std::make_shared<std::promise<void>>();
  Dependencies d;
  d.overlay_transparency_thread = thread_that_stays(thread_ran);
  EXPECT_EQ(run(arguments({"--calibrate"}), d), 0);
  EXPECT_EQ(thread_ran->get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

}  // namespace
}  // namespace veltrane::main
