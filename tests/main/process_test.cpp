// veltrane.exe itself, started as a second process in a folder of the test's own with
// its own temporary folder: standard streams compared byte for byte, exit codes, and
// the log file.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "f9_probe.h"
#include "platform/named_event.h"
#include "platform/system_error.h"
#include "support/child_process.h"
#include "support/test_folder.h"

namespace veltrane::main {
namespace {

using platform::NamedEvent;
using veltrane::testing::ChildResult;

std::string numbered_lines(int first, int last, const char* end) {
  std::string text;
  for (int i = first; i <= last; ++i) text += "line " + std::to_string(i) + end;
  return text;
}

// The lines of a stream that came from the log rather than from the shell's own texts.
const std::regex log_line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z (ERROR| WARN| INFO|DEBUG|TRACE) [^\n]*\n)");

// Removes each whole line that matches log_line: a timestamp with six fraction digits and Z, then
// a level padded to five characters. What is left is only the shell's own texts. A log line
// without its closing line feed does not match and stays.
std::string without_log_lines(const std::string& text) { return std::regex_replace(text, log_line, ""); }

// Members are built in declaration order: the folder first, then the sandbox inside it, then the
// copy of veltrane.exe. Each test therefore gets a fresh folder, executable and log.
class VeltraneProcess : public ::testing::Test {
 protected:
  ChildResult run(std::vector<std::wstring> arguments) const {
    return veltrane::testing::run_child(exe, sandbox.options(std::move(arguments)));
  }
  // The log is looked for in the sandbox's temporary folder, the one the child process is given.
  std::filesystem::path log_file() const { return sandbox.temp() / "veltrane.log"; }
  void write_log(const std::string& bytes) const {
    // Binary and truncating, so CRLF endings and bytes that are not UTF-8 reach the file exactly
    // as given.
    std::ofstream(log_file(), std::ios::binary | std::ios::trunc) << bytes;
  }

  veltrane::testing::TestFolder folder;
  veltrane::testing::ProcessSandbox sandbox{folder.path()};
  std::filesystem::path exe = sandbox.add_from_bin("veltrane.exe");
};

TEST_F(VeltraneProcess, StatusPrintsTheLogTailOrWhyItCannot) {
  struct Case {
    const char* name;
    std::optional<std::string> log;  // absent: no log file
    std::string out;
    std::string err;
  };
  // Even the cases that cannot read the log expect exit code 0, with the system's message on
  // standard error. Twenty-five lines keep only the last twenty (6 to 25), and CRLF comes back as
  // LF.
  const Case cases[] = {
      {"no log", std::nullopt, "", "Cannot read log: " + platform::system_message(ERROR_FILE_NOT_FOUND) + "\n"},
      {"not UTF-8", "fine\n\xff\xfe\n", "", "Cannot read log: " + platform::system_message(ERROR_NO_UNICODE_TRANSLATION) + "\n"},
      {"empty log", "", "", ""},
      {"three lines", numbered_lines(1, 3, "\n"), numbered_lines(1, 3, "\n"), ""},
      {"twenty-five lines", numbered_lines(1, 25, "\n"), numbered_lines(6, 25, "\n"), ""},
      {"CRLF lines", numbered_lines(1, 3, "\r\n"), numbered_lines(1, 3, "\n"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed before every case so that "no log" really has none; removing a missing file just
    // returns false.
    std::filesystem::remove(log_file());
    if (c.log) write_log(*c.log);
    const ChildResult result = run({L"--status"});
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0u);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

TEST_F(VeltraneProcess, SignalsWithNothingRunningExitWith1) {
  // The check only means something if no process holds either event beforehand; otherwise a run
  // would signal it and exit 0.
  EXPECT_FALSE(NamedEvent::open_for_modify("Global\\Veltrane_Recenter"));
  EXPECT_FALSE(NamedEvent::open_for_modify("Global\\Veltrane_Stop"));
  ChildResult result = run({L"--recenter"});
  EXPECT_EQ(result.exit_code, 1u);
  EXPECT_EQ(result.err, "No running Veltrane instance found to recenter.\n");
  EXPECT_EQ(result.out, "");
  result = run({L"--stop"});
  EXPECT_EQ(result.exit_code, 1u);
  EXPECT_EQ(result.err, "No running Veltrane headless instance found.\n");
  EXPECT_EQ(result.out, "");
}

// The test creates each event itself and stands in for a running instance; the child must open
// that same event and leave it set.
TEST_F(VeltraneProcess, SignalsSetTheEventOfAnotherProcess) {
  struct Case {
    const wchar_t* option;
    const char* event;
    const char* err;
  };
  const Case cases[] = {{L"--recenter", "Global\\Veltrane_Recenter", "Recenter signal sent.\n"},
                        {L"--stop", "Global\\Veltrane_Stop", "Stop signal sent.\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    auto event = NamedEvent::create(c.event, platform::NameApi::Wide);
    ASSERT_TRUE(event);
    const ChildResult result = run({c.option});
    EXPECT_EQ(result.exit_code, 0u);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(event->is_set());
  }
}

TEST_F(VeltraneProcess, ModesWithoutLoggingLeaveTheLogUntouched) {
  const std::string earlier = "2026-03-01T08:15:42.123456Z  WARN veltrane: an earlier run\n";
  write_log(earlier);
  // An hour back, so any rewrite, even of the same bytes within one clock tick, shows as a changed
  // write time.
  const auto written = std::filesystem::last_write_time(log_file()) - std::chrono::hours(1);
  std::filesystem::last_write_time(log_file(), written);
  for (const wchar_t* option : {L"--calibrate", L"--status", L"--recenter", L"--stop"}) {
    // Goes through path only to narrow the wide option text for the trace.
    SCOPED_TRACE(std::filesystem::path(option).string());
    const ChildResult result = run({option});
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(veltrane::testing::read_file(log_file()), earlier);
    EXPECT_EQ(std::filesystem::last_write_time(log_file()), written);
  }
  // Run again outside the loop, because only --calibrate is expected to exit 0 with nothing on
  // either stream.
  const ChildResult calibrate = run({L"--calibrate"});
  EXPECT_EQ(calibrate.exit_code, 0u);
  EXPECT_EQ(calibrate.out + calibrate.err, "");
}

TEST_F(VeltraneProcess, TheMainWindowWithoutADisplayFailsToStartWithTheShellsErrorAlsoInTheLog) {
  // These tests run without a display: the window cannot be created.
  const ChildResult result = run({});
  EXPECT_FALSE(result.timed_out);
  EXPECT_NE(result.exit_code, 0u);
  EXPECT_EQ(result.out, "");
  // Only a non-zero exit is required. With the log lines taken out, standard error must be exactly
  // one line: the prefix, a text of at least one character, and a line feed.
  const std::string texts = without_log_lines(result.err);
  EXPECT_TRUE(texts.starts_with("failed to start Veltrane: ") && texts.ends_with("\n")) << result.err;
  EXPECT_GT(texts.size(), std::string("failed to start Veltrane: \n").size()) << "the shell's error text";
  // The same text as an error in the log, which is all a program started from its icon leaves.
  const std::string logged = " ERROR veltrane: " + texts;
  EXPECT_NE(veltrane::testing::read_file(log_file()).find(logged), std::string::npos) << logged;
  EXPECT_NE(result.err.find(logged), std::string::npos) << result.err;
}

TEST_F(VeltraneProcess, StartWithoutDummyWarnsInANewLogAndReportsTheSessionsError) {
  // A tracker that ended just before (another test's) may still hold F9 under Wine.
  ASSERT_TRUE(f9_free()) << "F9 stayed registered after an earlier tracker ended";
  // The runtime lies beside the executable; the models do not.
  sandbox.add_from_bin("onnxruntime.dll");
  // After the run the log must hold exactly three lines, so this line must be gone: the log is
  // emptied at start, not appended to.
  write_log("a line of the previous run\n");
  // CPU only: the runtime itself prints a line on standard error when DirectML finds no display.
  const ChildResult result = run({L"--start", L"--backend", L"cpu"});
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 1u);
  EXPECT_EQ(result.out, "");
  const std::string texts = without_log_lines(result.err);
  const std::string face_model = (sandbox.folder() / "yolov8n_face_lindevs.onnx").string();
  EXPECT_TRUE(texts.starts_with("Tracking active. Run with --stop to quit.\n"
                                "Pipeline error: load face model: load model " + face_model))
      << result.err;
  EXPECT_TRUE(texts.ends_with("\n"));

  // The log is emptied at start and gets the warnings and the error in the log line format.
  const std::string logged = veltrane::testing::read_file(log_file());
  std::vector<std::string> lines;
  // Splits on line feeds and keeps each one; a last piece without a line feed fails the assertion
  // instead of being dropped.
  for (std::size_t start = 0; start < logged.size();) {
    const auto end = logged.find('\n', start);
    ASSERT_NE(end, std::string::npos) << logged;
    lines.push_back(logged.substr(start, end + 1 - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 3u) << logged;
  for (const auto& line : lines) EXPECT_TRUE(std::regex_search(line, log_line)) << line;
  // The timestamp is 27 characters (10 for the date, T, 8 for the time, 7 for the fraction, Z), so
  // substr(27) starts at the space before the padded level.
  EXPECT_EQ(lines[0].substr(27), "  WARN veltrane: TrackIR.exe not found next to executable at " +
                                     (sandbox.folder() / "TrackIR.exe").string() +
                                     "; Star Citizen may not enable head tracking without it\n");
  EXPECT_EQ(lines[1].substr(27), "  WARN veltrane::tracking::pipeline: no cameras detected\n");
  EXPECT_TRUE(lines[2].substr(27).starts_with(
      " ERROR veltrane::tracking::pipeline: pipeline error: load face model: load model " +
      face_model))
      << lines[2];
  for (const auto& line : lines) {
    EXPECT_NE(result.err.find(line), std::string::npos) << "standard error carries the log lines too: " << line;
  }

  // Three lines are within the twenty-line tail and already end in LF, so --status must print the
  // log byte for byte.
  const ChildResult status = run({L"--status"});
  EXPECT_EQ(status.out, logged);
  EXPECT_EQ(status.err, "");
}

TEST_F(VeltraneProcess, StartWithModelsAndNoCameraReportsTheCameraOpenError) {
  sandbox.add_from_bin("onnxruntime.dll");
  // The test models are copied under the file names the program looks for, so loading gets past
  // the models and fails at camera index 0.
  std::filesystem::copy_file(veltrane::testing::bin_folder() / "test_face_detector.onnx",
                             sandbox.folder() / "yolov8n_face_lindevs.onnx");
  std::filesystem::copy_file(veltrane::testing::bin_folder() / "test_head_pose.onnx",
                             sandbox.folder() / "sixdrepnet360_224.onnx");
  const ChildResult result = run({L"--start", L"--backend", L"cpu"});
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 1u);
  const std::string texts = without_log_lines(result.err);
  EXPECT_TRUE(texts.starts_with("Tracking active. Run with --stop to quit.\n"
                                "Pipeline error: camera open failed (index 0): Could not open device 0: "))
      << result.err;
}

TEST_F(VeltraneProcess, StartLaunchesTheDummyWithoutArgumentsSharingStreamsAndFolder) {
  // A folder name with a space: a command line split there would give the dummy an
  // argument, or start another program.
  const auto installed = sandbox.folder() / "Program Files";
  std::filesystem::create_directory(installed);
  const auto program = installed / "veltrane.exe";
  std::filesystem::copy_file(exe, program);
  // The dummy copied in as TrackIR.exe beside the installed veltrane.exe, so the program finds it
  // there.
  std::filesystem::copy_file(veltrane::testing::bin_folder() / "trackir_dummy.exe", installed / "TrackIR.exe");
  auto options = sandbox.options({L"--start", L"--camera", L"2"});
  options.working_folder = sandbox.folder() / "work";
  std::filesystem::create_directory(*options.working_folder);

  // The run ends when the dummy has too: it holds the inherited pipes until then.
  const ChildResult result = veltrane::testing::run_child(program, options);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 1u);
  // Although veltrane got three arguments, the dummy must report none and the working folder given
  // to veltrane. This shows it was started with no arguments, in that folder, and writing to the
  // same standard output.
  EXPECT_EQ(result.out, "TrackIR dummy: arguments=0 folder=" + options.working_folder->string() + "\n");
  // With TrackIR.exe present, the not-found warning, the log's only mention of it, must be absent.
  EXPECT_EQ(veltrane::testing::read_file(log_file()).find("TrackIR.exe"), std::string::npos);
}

}  // namespace
}  // namespace veltrane::main
