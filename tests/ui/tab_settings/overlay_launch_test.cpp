// The overlay's process start through the system: the dummy helper stands in for the
// program, and reports on the standard streams it inherited what it was started with.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/test_folder.h"
#include "ui/tab_settings/tab_actions.h"

namespace veltrane::ui::tab_settings {
namespace {

using veltrane::testing::TestFolder;

// Pipes in place of this process's standard output and error while it lives, so that a
// child started meanwhile inherits them. The C runtime's own streams (the test's
// output) keep their handles.
class RedirectedStreams {
 public:
  RedirectedStreams() {
    open(out_read_, out_write_);
    open(err_read_, err_write_);
    saved_out_ = GetStdHandle(STD_OUTPUT_HANDLE);
    saved_err_ = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, out_write_);
    SetStdHandle(STD_ERROR_HANDLE, err_write_);
  }
  ~RedirectedStreams() {
    restore();
    CloseHandle(out_read_);
    CloseHandle(err_read_);
  }
  RedirectedStreams(const RedirectedStreams&) = delete;
  RedirectedStreams& operator=(const RedirectedStreams&) = delete;

  // Puts the original streams back and lets go of this process's write ends, so that
  // the pipes end when the children's copies close.
  void restore() {
    if (out_write_ == nullptr) return;
    SetStdHandle(STD_OUTPUT_HANDLE, saved_out_);
    SetStdHandle(STD_ERROR_HANDLE, saved_err_);
    CloseHandle(out_write_);
    CloseHandle(err_write_);
    out_write_ = err_write_ = nullptr;
  }
  std::string out() { return read_all(out_read_); }
  std::string err() { return read_all(err_read_); }

 private:
  static void open(HANDLE& read, HANDLE& write) {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    ASSERT_TRUE(CreatePipe(&read, &write, &attributes, 1 << 16));
  }
  static std::string read_all(HANDLE pipe) {
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    return text;
  }
  HANDLE out_read_ = nullptr, out_write_ = nullptr, err_read_ = nullptr, err_write_ = nullptr;
  HANDLE saved_out_ = nullptr, saved_err_ = nullptr;
};

struct Ran {
  std::string out;
  std::string err;
};

// Starts the program, waits for it (20 s at most) and reads what it wrote.
Ran run(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  RedirectedStreams streams;
  auto started = start_with_default_settings(program, arguments);
  if (!started) {
    ADD_FAILURE() << "start failed: " << started.error().message;
    return {};
  }
  const DWORD waited = WaitForSingleObject(started->process.get(), 20000);
  EXPECT_EQ(waited, WAIT_OBJECT_0) << "the started program did not end within 20 s";
  if (waited != WAIT_OBJECT_0) TerminateProcess(started->process.get(), 1);
  streams.restore();
  return {streams.out(), streams.err()};
}

TEST(OverlayLaunch, TheStartedProgramGetsExactlyTheCalibrateArgumentAndTheStandardStreams) {
  const Ran ran = run(veltrane::testing::bin_folder() / "trackir_dummy.exe", {std::string(CALIBRATE_ARGUMENT)});
  EXPECT_EQ(ran.err, "TrackIR dummy argument: --calibrate\n");
  EXPECT_TRUE(ran.out.starts_with("TrackIR dummy: arguments=1 ")) << ran.out;
}

// The path is the program itself even with a space in it (never searched, never split),
// and each argument arrives whole whatever it holds.
TEST(OverlayLaunch, PathWithASpaceAndArgumentsWithBlanksQuotesAndBackslashesArriveWhole) {
  TestFolder folder;
  std::filesystem::create_directory(folder / "Program Files");
  const auto program = folder / "Program Files" / "veltrane.exe";
  std::filesystem::copy_file(veltrane::testing::bin_folder() / "trackir_dummy.exe", program);
  const std::vector<std::string> arguments{"two words", "say \"hi\"", "ends\\", "in \\\"quotes\\\"", "", "a\\b"};
  const Ran ran = run(program, arguments);
  std::string expected;
  for (const auto& argument : arguments) expected += "TrackIR dummy argument: " + argument + "\n";
  EXPECT_EQ(ran.err, expected);
  EXPECT_TRUE(ran.out.starts_with("TrackIR dummy: arguments=6 ")) << ran.out;
}

TEST(OverlayLaunch, AMissingProgramFailsWithTheSystemsText) {
  TestFolder folder;
  const auto started = start_with_default_settings(folder / "absent.exe", std::vector<std::string>{"--calibrate"});
  ASSERT_FALSE(started);
  EXPECT_FALSE(started.error().message.empty());
}

}  // namespace
}  // namespace veltrane::ui::tab_settings
