// The headless mode and the signalling modes run in this process, with a scripted
// tracking thread, against the named events of the system (or the stand-in's).
#include "main/headless.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "capture.h"
#include "main/entry.h"
#include "inference/onnx_runtime.h"
#include "main/shell_names.h"
#include "platform/named_event.h"
#include "platform/named_mutex.h"
#include "support/test_folder.h"
#ifndef _WIN32
#include "platform/standin/testing.h"
#endif

namespace veltrane::main {
namespace {

using platform::NameApi;
using platform::NamedEvent;
using tracking::pipeline::PoseSnapshot;

// The first text every headless run writes to the error console, before any status line; tests
// strip it off as a prefix.
constexpr std::string_view tracking_active = "Tracking active. Run with --stop to quit.\n";

// Members are built in declaration order: the folder exists before exe_folder points the mode's
// executable folder at it, and the log capture is installed before any test body runs.
class HeadlessMode : public ::testing::Test {
 protected:
  // The runtime loads once per process, from the test executables' folder, before any
  // test gives the process a folder of its own; the mode's own initialisation then
  // finds it loaded and prints nothing.
  static void SetUpTestSuite() { ASSERT_TRUE(inference::init_onnx_runtime()); }

  // No "TrackIR.exe" next to the "executable", and no hot key taken from the machine.
  Dependencies dependencies(std::function<void(SessionParams)> session) const {
    Dependencies d;
    // The console callbacks hold the shared Captured, so a session thread still writing after the
    // test can't touch a destroyed record.
    d.console = testing::Captured::console(captured);
    d.headless_session_thread = std::move(session);
    // A no-op keeps the test from registering F9 on the machine.
    d.recenter_hotkey_thread = [] {};
    return d;
  }

  veltrane::testing::TestFolder folder;
  veltrane::testing::ExecutableFolderOverride exe_folder{folder.path()};
  testing::CapturedLog log;
  std::shared_ptr<testing::Captured> captured = std::make_shared<testing::Captured>();
};

TEST_F(HeadlessMode, StopEventEndsTheModeAfterStatusLines) {
  auto session_ended = std::make_shared<std::promise<void>>();
  auto seen = std::make_shared<std::promise<tracking::pipeline::TrackerStatusHandle>>();
  // The session publishes one pose, waits until the mode has printed a status line showing
  // fps=30.0, and then sets the named stop event itself, as --stop from another process would.
  auto session = [captured = captured, session_ended, seen](SessionParams params) {
    // With one decimal place, 29.96 fps prints as 30.0 and a pitch of -12.34 as -12.3.
    params.status->publish(PoseSnapshot{1.5f, -12.34f, 0.0f, 4.0f, 5.0f, 6.0f, 29.96f});
    seen->set_value(params.status);
    captured->wait_for_err("fps=30.0");
    {
      // Scoped so the session's handle to the event closes before session_ended is signalled.
      auto stop = NamedEvent::open_for_modify(stop_event_name);
      if (stop) stop->set();
    }
    session_ended->set_value();
  };
  const int code = run_headless({}, dependencies(session));
  // The event lives on while the session's handle is open; the next test needs a new one.
  // The session sets it within its own 20 s limit for the status line.
  ASSERT_EQ(session_ended->get_future().wait_for(std::chrono::seconds(40)), std::future_status::ready)
      << "the scripted session never ended";

  EXPECT_EQ(code, exit_success);
  // Each status line starts with \r, so it overwrites the previous one on a terminal. Each angle
  // has a sign and one decimal in six characters: +1.5 becomes "  +1.5". The line ends with two
  // spaces.
  const std::string line = "\ryaw=  +1.5 pitch= -12.3 roll=  +0.0  fps=30.0  ";
  const std::string end = "Stop signal received.\n\nVeltrane stopped.\n";
  std::string err = captured->err();
  ASSERT_TRUE(err.starts_with(tracking_active)) << err;
  ASSERT_TRUE(err.ends_with(end)) << err;
  // The mode may repeat the status line several times before stopping, so the part between prefix
  // and end is checked as whole copies, one line.size() at a time.
  std::string lines = err.substr(tracking_active.size(), err.size() - tracking_active.size() - end.size());
  ASSERT_FALSE(lines.empty());
  for (std::size_t at = 0; at < lines.size(); at += line.size()) EXPECT_EQ(lines.substr(at, line.size()), line);
  EXPECT_EQ(captured->out(), "");
  // The mode leaves the status it handed to the session marked as not running.
  EXPECT_FALSE(seen->get_future().get()->running());
}

TEST_F(HeadlessMode, SessionErrorEndsTheModeWithExitCode1AndFixedTuning) {
  auto given = std::make_shared<std::promise<SessionParams>>();
  auto running_at_start = std::make_shared<bool>(false);
  // The flag is shared so the session can record whether the status was already running before it
  // reports the failure.
  auto session = [given, running_at_start](SessionParams params) {
    *running_at_start = params.status->running();
    // A failure makes the mode print the message after "Pipeline error: " and return exit_failure,
    // without the stop lines.
    params.status->fail("camera open failed (index 3): no such camera");
    given->set_value(std::move(params));
  };
  // Camera index, CPU-only flag and wink stamp pass from the options into the session's parameters
  // unchanged.
  const int code = run_headless({.camera_index = 3, .cpu_only = true, .wink = {}, .wink_stamp = 77}, dependencies(session));

  EXPECT_EQ(code, exit_failure);
  EXPECT_EQ(captured->err(), std::string(tracking_active) + "Pipeline error: camera open failed (index 3): no such camera\n");
  const SessionParams params = given->get_future().get();
  EXPECT_TRUE(*running_at_start);
  EXPECT_NE(params.output, nullptr);
  EXPECT_EQ(params.camera_index, 3u);
  EXPECT_TRUE(params.cpu_only);
  // Scales, dead zone, smoothing and spike clamp come from the mode itself, not from the options
  // given.
  EXPECT_EQ(params.yaw_scale, 2.5f);
  EXPECT_EQ(params.pitch_scale, 2.0f);
  EXPECT_EQ(params.roll_scale, 1.0f);
  EXPECT_EQ(params.dead_zone, 3.0f);
  EXPECT_EQ(params.smoothing, 0.25f);
  EXPECT_TRUE(params.spike_clamp);
  EXPECT_EQ(params.wink_stamp, 77u) << "the stamp taken with the wink settings";
}

TEST_F(HeadlessMode, SessionEndedWithoutErrorStopsWithoutTheSignalLine) {
  // A session that only clears running ends the mode with success: the blank line and "Veltrane
  // stopped." follow, but no "Stop signal received.".
  const int code = run_headless({}, dependencies([](SessionParams params) { params.status->set_running(false); }));
  EXPECT_EQ(code, exit_success);
  EXPECT_EQ(captured->err(), std::string(tracking_active) + "\nVeltrane stopped.\n");
}

TEST_F(HeadlessMode, MissingDummyIsWarnedAboutAndTrackingGoesOn) {
  EXPECT_EQ(run_headless({}, dependencies([](SessionParams params) { params.status->set_running(false); })),
            exit_success);
  // The test folder is empty, so the warning names the dummy's full path there, and it must be the
  // only log line.
  const std::string path = (folder.path() / "TrackIR.exe").string();
  const std::string warning = "  WARN veltrane: TrackIR.exe not found next to executable at " + path +
                              "; Star Citizen may not enable head tracking without it\n";
  const std::string logged = log.text();
  EXPECT_TRUE(logged.ends_with(warning)) << logged;
  EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1);
}

TEST_F(HeadlessMode, NoExecutableFolderMeansNoDummyAndNoWarning) {
  // With no executable folder there is nowhere to look, so the launch fails without a warning.
  veltrane::testing::ExecutableFolderOverride none(std::nullopt);
  EXPECT_FALSE(launch_trackir_dummy());
  EXPECT_EQ(log.text(), "");
}

#ifdef _WIN32
TEST_F(HeadlessMode, DummyThatCannotStartIsWarnedAbout) {
  // A folder with the dummy's name passes as present but can't be started, so the warning carries
  // the failure's reason.
  std::filesystem::create_directory(folder / "TrackIR.exe");
  EXPECT_FALSE(launch_trackir_dummy());
  const std::string logged = log.text();
  EXPECT_NE(logged.find("  WARN veltrane: failed to launch TrackIR.exe dummy: "), std::string::npos) << logged;
}

TEST_F(HeadlessMode, StopEventThatCannotBeCreatedEndsWithExitCode1) {
  // Another kind of object under the event's name makes the event's creation fail.
  auto squatter = platform::NamedMutex::create(stop_event_name, false, NameApi::Wide);
  ASSERT_TRUE(squatter);
  bool session_started = false;
  const int code = run_headless({}, dependencies([&](SessionParams) { session_started = true; }));
  EXPECT_EQ(code, exit_failure);
  EXPECT_EQ(captured->err(), "CreateEventW failed\n");
  EXPECT_FALSE(session_started);
}
#else
TEST_F(HeadlessMode, DummyNextToTheExecutableIsLaunchedByItsFullPath) {
  folder.write("TrackIR.exe", "");
  // The count is taken first because earlier tests in this process may already have launched
  // programs.
  const auto before = platform::standin::launched_programs().size();
  EXPECT_TRUE(launch_trackir_dummy());
  const auto launched = platform::standin::launched_programs();
  ASSERT_EQ(launched.size(), before + 1);
  EXPECT_EQ(launched.back(), folder / "TrackIR.exe");
  EXPECT_EQ(log.text(), "");
}
#endif

// The signalling modes through the entry point: the first mode present acts alone.
TEST(SignalModes, SetTheirEventOrSayNoneRuns) {
  // When events_exist is set, both named events are created before run, so a signalling mode finds
  // an instance to signal. recenter_set and stop_set are their expected states afterwards.
  struct Case {
    std::vector<Argument> arguments;
    bool events_exist;
    int code;
    const char* err;
    bool recenter_set;
    bool stop_set;
  };
  // Only the first mode in priority acts: recenter wins over stop, and stop wins over start.
  // Without the events, each mode prints its own message and returns exit_failure.
  const Case cases[] = {
      {{"--recenter", "--stop"}, true, exit_success, "Recenter signal sent.\n", true, false},
      {{"--start", "--stop"}, true, exit_success, "Stop signal sent.\n", false, true},
      {{"--recenter"}, false, exit_failure, "No running Veltrane instance found to recenter.\n", false, false},
      {{"--stop", "--start"}, false, exit_failure, "No running Veltrane headless instance found.\n", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    // The events stay open through run and close at the end of each iteration, so a later case
    // without events finds none.
    std::optional<NamedEvent> recenter, stop;
    if (c.events_exist) {
      recenter = *NamedEvent::create(recenter_event_name, NameApi::Wide);
      stop = *NamedEvent::create(stop_event_name, NameApi::Wide);
    }
    auto captured = std::make_shared<testing::Captured>();
    Dependencies d;
    d.console = testing::Captured::console(captured);
    // A signalling mode must never start a tracking session.
    d.headless_session_thread = [](SessionParams) { ADD_FAILURE() << "no session in a signalling mode"; };
    std::vector<Argument> arguments{"veltrane.exe"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());

    EXPECT_EQ(run(arguments, d), c.code);
    EXPECT_EQ(captured->err(), c.err);
    EXPECT_EQ(captured->out(), "");
    if (c.events_exist) {
      EXPECT_EQ(recenter->is_set(), c.recenter_set);
      EXPECT_EQ(stop->is_set(), c.stop_set);
    }
  }
}

}  // namespace
}  // namespace veltrane::main
