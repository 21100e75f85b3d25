// veltrane.exe after its window's GPU device was lost (a display is needed under Wine):
// the window goes on and closes with 0, or, when no device can be made again, closes
// as on a failed start, with the message on standard error and in the log, and 1.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/child_process.h"
#include "support/test_folder.h"

namespace veltrane::main {
namespace {

using namespace std::chrono_literals;
using veltrane::testing::Child;
using veltrane::testing::ChildResult;

constexpr auto limit = 20s;

HWND find_window() { return FindWindowW(nullptr, L"Veltrane"); }

class LostDevice : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(find_window()) << "a main window of another test is still open"; }

  veltrane::testing::ChildOptions options(bool refused) const {
    auto o = sandbox.options();
    o.no_window = false;
    o.environment[L"LOCALAPPDATA"] = (folder.path() / "local").wstring();
    if (refused) o.environment[L"VELTRANE_LOST_DEVICE"] = L"refused";
    return o;
  }

  veltrane::testing::TestFolder folder;
  veltrane::testing::ProcessSandbox sandbox{folder.path()};
  std::filesystem::path exe = sandbox.add_from_bin("veltrane_lost_device.exe");
};

TEST_F(LostDevice, TheWindowGoesOnWithADeviceMadeAgainAndClosesWith0) {
  auto child = Child::start(exe, options(false));
  ASSERT_TRUE(child->wait_for_err("drawn on the new device\n", limit)) << child->err_so_far();
  const HWND hwnd = find_window();
  ASSERT_TRUE(hwnd);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  const ChildResult result = child->wait(limit);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0u) << result.err;
  EXPECT_NE(result.err.find("device made again\n"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("failed to start Veltrane"), std::string::npos) << result.err;
  EXPECT_FALSE(find_window());
}

TEST_F(LostDevice, ADeviceThatCannotBeMadeAgainClosesTheWindowAsAFailedStart) {
  const ChildResult result = veltrane::testing::run_child(exe, options(true), limit);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 1u);
  EXPECT_EQ(result.out, "");
  const std::string message = "failed to start Veltrane: make the lost Direct3D 11 device again (";
  const std::string lines = "\n" + result.err;
  const auto at = lines.rfind("\n" + message);
  ASSERT_NE(at, std::string::npos) << result.err;
  const std::string text = lines.substr(at + 1);
  EXPECT_TRUE(text.ends_with("(0x887A0005)\n")) << text;
  EXPECT_EQ(text.find('\n'), text.size() - 1) << "the console text is the last line";
  // The same text as an error of the log, in the file and on standard error.
  const std::string logged = " ERROR veltrane: " + text;
  EXPECT_NE(veltrane::testing::read_file(sandbox.temp() / "veltrane.log").find(logged), std::string::npos) << logged;
  EXPECT_NE(result.err.find(logged), std::string::npos) << result.err;
  EXPECT_FALSE(find_window());
}

}  // namespace
}  // namespace veltrane::main
