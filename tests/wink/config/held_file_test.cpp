// Saving "wink.json" while another process has it open.
#include <gtest/gtest.h>

#include "platform/named_event.h"
#include "support/child_process.h"
#include "support/test_folder.h"
#include "wink/wink_config.h"

namespace veltrane::wink {
namespace {

using namespace std::chrono_literals;
using testing::read_file;

constexpr std::string_view READY_EVENT = "Global\\Veltrane_Test_WinkHeld";
constexpr std::string_view RELEASE_EVENT = "Global\\Veltrane_Test_WinkRelease";
constexpr std::string_view OLD_TEXT = "{\"enabled\": false}";

class HeldWinkFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.write("wink.json", OLD_TEXT);
    // A second name for the old file shows whether a save replaced it or wrote in place.
    std::filesystem::create_hard_link(folder_ / "wink.json", folder_ / "old_name.json");
    ASSERT_TRUE(ready_ && release_);
    ASSERT_TRUE(ready_->reset() && release_->reset());
  }

  // Starts the holder and waits until it has the file open.
  std::unique_ptr<testing::Child> hold(const wchar_t* how, int limit_ms) {
    testing::ChildOptions options;
    options.arguments = {(folder_ / "wink.json").wstring(), how, L"Global\\Veltrane_Test_WinkHeld",
                         L"Global\\Veltrane_Test_WinkRelease", std::to_wstring(limit_ms)};
    auto holder = testing::Child::start(testing::bin_folder() / "wink_file_holder.exe", options);
    EXPECT_TRUE(holder);
    EXPECT_EQ(ready_->wait(20s), platform::NamedEvent::WaitResult::Signalled);
    return holder;
  }

  static WinkConfig edited() {
    WinkConfig config;
    config.keys = {29, 46};
    config.label = "Left Ctrl + C";
    return config;
  }

  testing::TestFolder folder_;
  testing::ExecutableFolderOverride exe_folder_{folder_.path()};
  std::expected<platform::NamedEvent, platform::SystemError> ready_ =
      platform::NamedEvent::create(READY_EVENT, platform::NameApi::Wide);
  std::expected<platform::NamedEvent, platform::SystemError> release_ =
      platform::NamedEvent::create(RELEASE_EVENT, platform::NameApi::Wide);
};

TEST_F(HeldWinkFile, BriefHoldIsWaitedOutAndTheFileReplaced) {
  auto holder = hold(L"read", 25);
  ASSERT_TRUE(save_wink_config(edited()));
  EXPECT_EQ(read_file(folder_ / "wink.json"), wink_config_text(edited()));
  EXPECT_EQ(read_file(folder_ / "old_name.json"), OLD_TEXT);  // a new file took the name
  EXPECT_FALSE(std::filesystem::exists(folder_ / "wink.json.tmp"));
  EXPECT_EQ(holder->wait().out, OLD_TEXT);
}

TEST_F(HeldWinkFile, HoldThroughoutFallsBackToAWholeWriteInPlace) {
  // Without delete sharing no system replaces the open file; Wine refuses whatever the sharing.
  auto holder = hold(L"deny-delete", 20000);
  ASSERT_TRUE(save_wink_config(edited()));
  ASSERT_TRUE(release_->set());
  const auto result = holder->wait();
  EXPECT_EQ(result.exit_code, 0u);
  EXPECT_EQ(read_file(folder_ / "wink.json"), wink_config_text(edited()));
  EXPECT_EQ(read_file(folder_ / "old_name.json"), wink_config_text(edited()));  // the same file, rewritten
  EXPECT_EQ(result.out, wink_config_text(edited()));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "wink.json.tmp"));
  EXPECT_EQ(load_wink_config(), edited());
}

TEST_F(HeldWinkFile, HolderThatRefusesWritersMakesTheSaveFailWithTheSystemsText) {
  auto holder = hold(L"deny-write", 20000);
  const auto saved = save_wink_config(edited());
  ASSERT_TRUE(release_->set());
  holder->wait();
  ASSERT_FALSE(saved);
  EXPECT_FALSE(saved.error().empty());
  EXPECT_EQ(read_file(folder_ / "wink.json"), OLD_TEXT);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "wink.json.tmp"));
}

TEST_F(HeldWinkFile, LoaderReadsAFileThatAWriterHoldsOpen) {
  auto holder = hold(L"write", 20000);
  const auto loaded = load_wink_config();
  ASSERT_TRUE(release_->set());
  holder->wait();
  EXPECT_FALSE(loaded.enabled);  // the file's value, not the default
}

}  // namespace
}  // namespace veltrane::wink
