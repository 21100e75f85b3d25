#pragma once
// A headless tracker running as a second process on the scripted camera, in a sandbox
// of its own with the runtime, the test models and veltrane.exe beside it, and no
// "TrackIR.exe". A test signals it with veltrane.exe as a user would.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "f9_probe.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/test_folder.h"

namespace veltrane::main {

// The lines of a stream that came from the log rather than from the shell's own texts.
inline const std::regex log_line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z (ERROR| WARN| INFO|DEBUG|TRACE) [^\n]*\n)");

inline std::string without_log_lines(const std::string& text) { return std::regex_replace(text, log_line, ""); }

// Only to catch a hang, never a timing assertion.
inline constexpr auto hang_limit = std::chrono::seconds(20);

inline bool eventually(const std::function<bool()>& condition) {
  return veltrane::testing::eventually(condition, hang_limit, std::chrono::milliseconds(20));
}

enum class Face { Shown, Hidden };

class RunningTracker : public ::testing::Test {
 protected:
  void SetUp() override {
    // An earlier test's tracker may still hold F9 under Wine: its desktop closes, and lets
    // the hot key go, only about a second after the last process on it has ended.
    ASSERT_TRUE(f9_free()) << "F9 stayed registered after an earlier tracker ended";
    sandbox.add_from_bin("onnxruntime.dll");
    std::filesystem::copy_file(veltrane::testing::bin_folder() / "test_face_detector.onnx",
                               sandbox.folder() / "yolov8n_face_lindevs.onnx");
    std::filesystem::copy_file(veltrane::testing::bin_folder() / "test_head_pose.onnx",
                               sandbox.folder() / "sixdrepnet360_224.onnx");
  }

  // Starts `--start --backend cpu` (DirectML under Xvfb returns zeros and the tracker
  // would never see a face) and waits for it to say it tracks.
  std::unique_ptr<veltrane::testing::Child> start_tracker(Face face) const {
    auto options = sandbox.options({L"--start", L"--backend", L"cpu"});
    if (face == Face::Hidden) options.environment[L"VELTRANE_SCRIPTED_FACE"] = L"none";
    auto child = veltrane::testing::Child::start(tracker_exe, options);
    if (child == nullptr) {
      ADD_FAILURE() << "the tracker did not start";
      return child;
    }
    EXPECT_TRUE(child->wait_for_err("Tracking active. Run with --stop to quit.\n", hang_limit)) << child->err_so_far();
    return child;
  }

  veltrane::testing::ChildResult veltrane(const wchar_t* option) const {
    return veltrane::testing::run_child(veltrane_exe, sandbox.options({option}));
  }

  // Stops the tracker through `--stop` and gives what it wrote and its exit code.
  veltrane::testing::ChildResult stop(veltrane::testing::Child& tracker) const {
    const auto signal = veltrane(L"--stop");
    EXPECT_EQ(signal.exit_code, 0u);
    EXPECT_EQ(signal.err, "Stop signal sent.\n");
    EXPECT_EQ(signal.out, "");
    auto result = tracker.wait(hang_limit);
    if (waits_for_f9) {
      EXPECT_TRUE(f9_free()) << "F9 stayed registered after the tracker ended";
    }
    return result;
  }

  // However a test's tracker ended, the next test's tracker finds F9 free.
  void TearDown() override {
    if (waits_for_f9) {
      EXPECT_TRUE(f9_free()) << "F9 stayed registered after the tracker ended";
    }
  }

  // A test with a window of its own keeps Wine's desktop open, and with it the ended
  // tracker's F9, for as long as the test's process lives: such a test cannot wait for
  // F9 and turns this off; its tracker's F9 goes with the desktop after the test.
  bool waits_for_f9 = true;

  veltrane::testing::TestFolder folder;
  veltrane::testing::ProcessSandbox sandbox{folder.path()};
  std::filesystem::path tracker_exe = sandbox.add_from_bin("veltrane_scripted.exe");
  std::filesystem::path veltrane_exe = sandbox.add_from_bin("veltrane.exe");
};

}  // namespace veltrane::main
