/*
 * Tests open_freetrack_output against the shared "FT_SharedMem" mapping, the "FT_Mutext" mutex and
 * the two client "Path" registry values. Each test opens the output and then checks from outside
 * what the open left behind, through a second mapping handle, a second mutex creation or a
 * registry read. Tests that expect the values to be written clear them first with
 * remove_client_values, because they persist between runs.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "output/freetrack_output.h"
#include "output/registry_fixture.h"
#include "platform/file_mapping.h"
#include "platform/named_mutex.h"

namespace veltrane::output {
namespace {

using test::client_keys;
using test::utf16_with_terminator;

TEST(FreeTrackOutput, OpenCreatesTheZeroedMappingTheMutexAndBothClientValues) {
  test::remove_client_values();
  test::LogCatcher log;
  const auto out = open_freetrack_output();
  EXPECT_TRUE(out->has_mapping());
  EXPECT_TRUE(out->has_view());

  const auto block = out->read();
  ASSERT_TRUE(block);
  const FreeTrackBlock zero{};
  EXPECT_EQ(std::memcmp(&*block, &zero, sizeof zero), 0);

  const auto mutex = platform::NamedMutex::create("FT_Mutext", false, platform::NameApi::Ansi);
  ASSERT_TRUE(mutex);
  // A second creation of the mutex reports that the name already existed, which shows that the
  // open made it and that the live output still keeps it.
  EXPECT_TRUE(mutex->already_existed);

  for (const auto key : client_keys) {
    const auto value = platform::read_current_user_value(key, "Path");
    ASSERT_TRUE(value) << key << ": " << value.error().message;
    EXPECT_EQ(value->type, platform::registry_string_type) << key;
    EXPECT_EQ(value->data, utf16_with_terminator(u"C:\\Veltrane\\")) << key;
  }
  EXPECT_TRUE(log.lines().empty());
}

TEST(FreeTrackOutput, EveryOpenerOfTheNameWritesIntoTheSameBlock) {
  const auto first = open_freetrack_output();
  const auto second = open_freetrack_output();
  const auto other = platform::FileMapping::create("FT_SharedMem", 108, platform::NameApi::Wide);
  ASSERT_TRUE(other);
  // already_existed shows that this third handle reached the object the two outputs share rather
  // than making a new one.
  EXPECT_TRUE(other->already_existed());

  EXPECT_TRUE(first->write({0.25f, 0.0f, 0.0f}));
  EXPECT_TRUE(second->write({0.5f, 0.0f, 0.0f}));
  for (const auto& out : {first, second}) {
    // data_id is 2 after one write through each output, so the counter lives in the shared block
    // and not in either output. yaw holds the later write's value.
    EXPECT_EQ(out->read()->data_id, 2u);
    EXPECT_EQ(out->read()->yaw, 0.5f);
  }
}

TEST(FreeTrackOutput, MappingIsReleasedWhenTheLastShareGoes) {
  auto front_end = open_freetrack_output();
  auto writer_share = front_end;
  front_end.reset();
  // Dropping one share must not unmap: the name stays open while writer_share lives.
  EXPECT_TRUE(platform::FileMapping::open_read("FT_SharedMem"));
  EXPECT_TRUE(writer_share->write({}));
  writer_share.reset();
  // Once the last share is gone, the name can no longer be opened.
  EXPECT_FALSE(platform::FileMapping::open_read("FT_SharedMem"));
  // The client values outlive the mapping.
  EXPECT_TRUE(platform::read_current_user_value(client_keys[0], "Path"));
}

TEST(FreeTrackOutput, PathValueIsUtf16WithItsTerminatorAndReplacesTheOldText) {
  constexpr std::string_view key_name = "Software\\Veltrane\\Tests\\PathValue";
  const auto key = platform::RegistryKey::create_current_user(key_name);
  ASSERT_TRUE(key);
  // The longer text is written first, so the check shows that the shorter text replaces it whole,
  // with no leftover tail.
  ASSERT_TRUE(set_path_value(*key, "D:\\a much longer folder name\\"));
  ASSERT_TRUE(set_path_value(*key, "C:\\Vel\xC3\xA9\\"));  // "C:\Velé\"
  // The UTF-8 pair for é must be stored as the single UTF-16 unit 0x00E9.
  const auto value = platform::read_current_user_value(key_name, "Path");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->type, platform::registry_string_type);
  EXPECT_EQ(value->data, utf16_with_terminator(u"C:\\Vel\u00E9\\"));
}

}  // namespace
}  // namespace veltrane::output
