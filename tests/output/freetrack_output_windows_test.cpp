/*
 * Windows-only tests of the FreeTrack output. They cover what happens when an object of another
 * kind already holds the mapping's name, and what other processes see. reg.exe from the system
 * folder reads the registry values. freetrack_peer.exe reads the shared block while a detached
 * writer thread fills it from a target pose until its RunFlag is cleared.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "output/freetrack_output.h"
#include "output/registry_fixture.h"
#include "platform/named_event.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/test_folder.h"
#include "tracking/pipeline/freetrack_writer.h"

namespace veltrane::output {
namespace {

using namespace std::chrono_literals;
using tracking::pipeline::RunFlag;

// Builds an absolute path into the system directory, so the child is started from there and not
// found by a search. GetSystemDirectoryW returns the length without the terminator, and that
// length cuts the buffer.
std::filesystem::path system_program(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  return std::filesystem::path(std::wstring(folder, length)) / name;
}

TEST(FreeTrackOutputWindows, RefusedMappingIsLoggedAndLeavesNothingToWriteAndNoValues) {
  test::remove_client_values();
  test::LogCatcher log;
  // An object of another kind holds the name, so the mapping cannot be created.
  auto squatter = platform::NamedEvent::create("FT_SharedMem", platform::NameApi::Wide);
  ASSERT_TRUE(squatter);

  auto out = open_freetrack_output();
  // When the mapping is refused there is no view either, and write reports failure instead of
  // touching memory.
  EXPECT_FALSE(out->has_mapping());
  EXPECT_FALSE(out->has_view());
  EXPECT_FALSE(out->write({1.0f, 1.0f, 1.0f}));
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with("ERROR veltrane::output: CreateFileMappingW failed for FT_SharedMem\n")) << lines[0];
  // The client values must stay absent when the mapping could not be made.
  for (const auto key : test::client_keys) EXPECT_FALSE(platform::read_current_user_value(key, "Path")) << key;
}

TEST(FreeTrackOutputWindows, ClientValuesReadBackFromOutsideTheProcess) {
  test::remove_client_values();
  const auto out = open_freetrack_output();
  ASSERT_TRUE(out->has_view());
  for (const auto key : test::client_keys) {
    testing::ChildOptions options;
    // reg.exe takes the root as "HKCU\" followed by the key. The path conversion widens the narrow
    // key text.
    const std::wstring wide_key = L"HKCU\\" + std::filesystem::path(std::string(key)).wstring();
    options.arguments = {L"query", wide_key, L"/v", L"Path"};
    const auto result = testing::run_child(system_program(L"reg.exe"), options);
    EXPECT_EQ(result.exit_code, 0u) << key;
    // reg query prints the value as an indented line with the name, REG_SZ and the data, ending in
    // CRLF. Matching the whole line checks both the type and the text.
    EXPECT_NE(result.out.find("    Path    REG_SZ    C:\\Veltrane\\\r\n"), std::string::npos) << result.out;
  }
}

TEST(FreeTrackOutputWindows, AnotherProcessSeesTheFrameCounterGrowAndTheWrittenRadians) {
  const auto out = open_freetrack_output();
  ASSERT_TRUE(out->has_view());
  auto target = tracking::pipeline::make_target_pose();
  // The pose is set in degrees and the block is expected in radians: 90 becomes 1.5707964, -45
  // becomes -0.785398185 and 30 becomes 0.52359879.
  target->set({90.0f, -45.0f, 30.0f});
  auto run = RunFlag::create();
  // The detached thread holds its own share of out and stops only when run is cleared.
  std::thread(tracking::pipeline::run_freetrack_writer, run, target, out,
              tracking::pipeline::smooth_time_from_smoothing(0.0f))
      .detach();

  // Guard against a hang only: the spring settles in about a second.
  veltrane::testing::eventually([&] { return out->read()->yaw == 1.5707964f; }, 20s, 5ms);

  testing::ChildOptions options;
  options.arguments = {L"watch"};
  // The peer starts only once yaw has reached its target, so the angles it prints are the settled
  // ones. It still needs the writer running so that data_id keeps growing while it watches.
  const auto result = testing::run_child(testing::bin_folder() / "freetrack_peer.exe", options);
  // Clearing the flag after the peer returns lets the writer thread leave its loop.
  run.clear();
  EXPECT_EQ(result.exit_code, 0u) << result.err;
  // The peer prints whether data_id grew while it watched, then the six angles.
  EXPECT_EQ(result.out, "grew 1.57079637 -0.785398185 0.52359879 1.57079637 -0.785398185 0.52359879\n");

  // The writer thread's copy of out is released when it ends. Waiting for use_count to fall to 1
  // keeps the mapping from outliving the test.
  veltrane::testing::eventually([&] { return out.use_count() <= 1; }, 20s, 5ms);
}

}  // namespace
}  // namespace veltrane::output
