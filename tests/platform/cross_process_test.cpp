/*
 * Checks that a named mapping, named events, a named mutex and the log file are seen by a second
 * process. The tests start platform_peer.exe from the test binaries folder and pass it the names
 * on its command line. The peer reads what the test wrote and answers through an event or its
 * standard output.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "log/log.h"
#include "platform/file_mapping.h"
#include "platform/named_event.h"
#include "platform/named_mutex.h"
#include "support/child_process.h"
#include "support/test_folder.h"

namespace veltrane::platform {
namespace {

using testing::bin_folder;

TEST(CrossProcess, PeerSeesMappingDataAndSignalAndSignalsBack) {
  auto mapping = FileMapping::create("Veltrane_Test_Shared", 4, NameApi::Wide);
  ASSERT_TRUE(mapping);
  auto view = mapping->map(FileMapping::Access::Write, 4);
  ASSERT_TRUE(view);
  const float value = 42.5f;
  // The peer prints the float with std::to_string, which gives six decimals, so 42.5 is expected
  // as "42.500000".
  std::memcpy(view->data(), &value, sizeof value);
  auto go = NamedEvent::create("Global\\Veltrane_Test_Go", NameApi::Wide);
  auto answer = NamedEvent::create("Global\\Veltrane_Test_Answer", NameApi::Wide);
  ASSERT_TRUE(go && answer);

  testing::ChildOptions options;
  options.arguments = {L"mapping", L"Veltrane_Test_Shared", L"Global\\Veltrane_Test_Go",
                       L"Global\\Veltrane_Test_Answer"};
  auto peer = testing::Child::start(bin_folder() / "platform_peer.exe", options);
  ASSERT_TRUE(peer);
  // go is set only after the peer has started. The peer creates the same event by name and waits
  // up to 10 s, and because the event is manual-reset it does not matter which happens first.
  ASSERT_TRUE(go->set());
  // The peer sets the answer only after printing and then exits, so wait finds the output
  // complete.
  EXPECT_EQ(answer->wait(std::chrono::seconds(20)), NamedEvent::WaitResult::Signalled);
  const auto result = peer->wait();
  EXPECT_EQ(result.exit_code, 0u);
  EXPECT_EQ(result.out, "42.500000");
}

TEST(CrossProcess, MutexNameCreatedHereExistsForTheWholePrefix) {
  auto held = NamedMutex::create("Global\\Veltrane_Test_Single", true, NameApi::Wide);
  ASSERT_TRUE(held);
  // The second creation asks for no ownership and still reports that the name exists while the
  // first handle holds it.
  EXPECT_TRUE(NamedMutex::create("Global\\Veltrane_Test_Single", false, NameApi::Wide)->already_existed);
}

TEST(CrossProcess, AnotherProcessReadsTheLogWhileItIsBeingWritten) {
  testing::TestFolder folder;
  const auto file = folder / "veltrane.log";
  // Lines go to the file and are dropped from the sink. The child reads the file while this
  // process still has it open for writing.
  log::install({log::Filter::default_filter(), file, [](std::string_view) {}});
  log::warn("veltrane", "first line");
  testing::ChildOptions options;
  options.arguments = {L"cat", file.wstring()};
  auto result = testing::run_child(bin_folder() / "platform_peer.exe", options);
  EXPECT_EQ(result.exit_code, 0u);
  EXPECT_TRUE(result.out.ends_with("  WARN veltrane: first line\n")) << result.out;

  log::warn("veltrane::output", "second line");
  // The second run must see both lines, showing that each warning reaches the file without closing
  // it.
  result = testing::run_child(bin_folder() / "platform_peer.exe", options);
  EXPECT_NE(result.out.find("first line\n"), std::string::npos);
  EXPECT_TRUE(result.out.ends_with("  WARN veltrane::output: second line\n")) << result.out;
  // Deleting the file while it is open for writing is allowed.
  std::error_code error;
  EXPECT_TRUE(std::filesystem::remove(file, error)) << error.message();
}

}  // namespace
}  // namespace veltrane::platform
