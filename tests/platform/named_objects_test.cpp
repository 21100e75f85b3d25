/*
 * Single-process tests of named events, mutexes and file mappings. They cover creation through
 * both the wide and the ANSI name calls, two handles of one name sharing state, opening without
 * creating, and a name vanishing with its last handle.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/file_mapping.h"
#include "platform/named_event.h"
#include "platform/named_mutex.h"

namespace veltrane::platform {
namespace {

using namespace std::chrono_literals;

TEST(NamedEvent, CreatedNonSignalledManualResetAndSharedByName) {
  // Both handles go out of scope at the end of each pass, so the name vanishes and the second pass
  // starts from a new, unset event.
  for (const NameApi api : {NameApi::Wide, NameApi::Ansi}) {
    auto first = NamedEvent::create("Veltrane_Test_Event", api);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->is_set());
    auto second = NamedEvent::create("Veltrane_Test_Event", api);
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->set());
    EXPECT_TRUE(first->is_set());
    EXPECT_TRUE(first->is_set());  // manual reset: stays set until reset
    ASSERT_TRUE(first->reset());
    // A reset through one handle is seen through the other.
    EXPECT_FALSE(second->is_set());
  }
}

TEST(NamedEvent, OpenForModifyNeedsAnExistingEventAndCanSetIt) {
  // open_for_modify fails on an absent name instead of creating it.
  EXPECT_FALSE(NamedEvent::open_for_modify("Veltrane_Test_Absent"));
  auto owner = NamedEvent::create("Veltrane_Test_Modify", NameApi::Wide);
  ASSERT_TRUE(owner);
  auto opened = NamedEvent::open_for_modify("Veltrane_Test_Modify");
  ASSERT_TRUE(opened);
  EXPECT_TRUE(opened->set());
  EXPECT_TRUE(owner->is_set());
}

TEST(NamedEvent, NameVanishesWithItsLastHandle) {
  { auto only = NamedEvent::create("Veltrane_Test_Transient", NameApi::Wide); }
  EXPECT_FALSE(NamedEvent::open_for_modify("Veltrane_Test_Transient"));
}

TEST(NamedEvent, WaitTimesOutOrWakesOnSet) {
  auto event = NamedEvent::create("Veltrane_Test_Wait", NameApi::Wide);
  ASSERT_TRUE(event);
  // An unset event with a 10 ms limit reports a timeout, not an error.
  EXPECT_EQ(event->wait(10ms), NamedEvent::WaitResult::TimedOut);
  // The thread opens the event by name and sets it. The 10 s wait wakes whether the set comes
  // before or during the wait, because the event stays set.
  std::thread setter([] { NamedEvent::open_for_modify("Veltrane_Test_Wait")->set(); });
  EXPECT_EQ(event->wait(10s), NamedEvent::WaitResult::Signalled);
  setter.join();
}

TEST(NamedMutex, SecondCreationReportsThatTheNameExisted) {
  for (const NameApi api : {NameApi::Wide, NameApi::Ansi}) {
    // The first handle takes ownership at creation. The second creation of the same name, made
    // while the first lives, reports that it existed.
    auto first = NamedMutex::create("Veltrane_Test_Mutex", true, api);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->already_existed);
    auto second = NamedMutex::create("Veltrane_Test_Mutex", false, api);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->already_existed);
  }
}

TEST(FileMapping, ViewsOfOneNameShareZeroFilledBytes) {
  auto writer = FileMapping::create("Veltrane_Test_Mapping", 12, NameApi::Wide);
  ASSERT_TRUE(writer);
  EXPECT_FALSE(writer->already_existed());
  auto view = writer->map(FileMapping::Access::Write, 12);
  ASSERT_TRUE(view);
  // A newly created mapping reads as all zero bytes.
  for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(view->data()[i], std::byte{0});
  const float values[3] = {1.5f, -2.0f, 90.0f};
  std::memcpy(view->data(), values, sizeof values);

  auto reader = FileMapping::open_read("Veltrane_Test_Mapping");
  ASSERT_TRUE(reader);
  auto read_view = reader->map(FileMapping::Access::Read, 12);
  ASSERT_TRUE(read_view);
  float seen[3];
  std::memcpy(seen, read_view->data(), sizeof seen);
  EXPECT_EQ(seen[0], 1.5f);
  EXPECT_EQ(seen[2], 90.0f);
  // Creating the name again reports already_existed while writer and reader still hold it.
  EXPECT_TRUE(FileMapping::create("Veltrane_Test_Mapping", 12, NameApi::Wide)->already_existed());
}

TEST(FileMapping, OpenReadOfAnAbsentNameFails) { EXPECT_FALSE(FileMapping::open_read("Veltrane_Test_NoMapping")); }

}  // namespace
}  // namespace veltrane::platform
