// Wine maps a writable view of any existing section of the name, whatever its size or
// protection, so only the stand-in can refuse the view to exercise that path.
#include <gtest/gtest.h>

#include <cstring>

#include "output/freetrack_output.h"
#include "output/registry_fixture.h"
#include "platform/file_mapping.h"
#include "platform/named_mutex.h"
#include "tracking/pipeline/freetrack_writer.h"

namespace veltrane::output {
namespace {

TEST(FreeTrackOutputStandIn, RefusedViewIsLoggedAndLeavesNoMutexNoValuesAndTheBlockAsItWas) {
  test::remove_client_values();
  test::LogCatcher log;
  // Another holder of the name made it too small for the record.
  auto existing = platform::FileMapping::create("FT_SharedMem", 4, platform::NameApi::Wide);
  ASSERT_TRUE(existing);
  auto existing_view = existing->map(platform::FileMapping::Access::Write, 4);
  ASSERT_TRUE(existing_view);
  const std::uint32_t data_id = 77;
  std::memcpy(existing_view->data(), &data_id, sizeof data_id);

  auto out = open_freetrack_output();
  EXPECT_TRUE(out->has_mapping());
  EXPECT_FALSE(out->has_view());
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with("ERROR veltrane::output: MapViewOfFile failed for FT_SharedMem\n")) << lines[0];

  EXPECT_FALSE(platform::NamedMutex::create("FT_Mutext", false, platform::NameApi::Ansi)->already_existed);
  for (const auto key : test::client_keys) EXPECT_FALSE(platform::read_current_user_value(key, "Path")) << key;

  tracking::pipeline::FreeTrackWriter writer(tracking::pipeline::make_target_pose(), out, 0.185f);
  for (int i = 0; i < 3; ++i) writer.pass();
  std::uint32_t after = 0;
  std::memcpy(&after, existing_view->data(), sizeof after);
  EXPECT_EQ(after, data_id);
}

}  // namespace
}  // namespace veltrane::output
