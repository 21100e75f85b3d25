#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "inference/onnx_runtime.h"
#include "log/log.h"
#include "support/test_folder.h"

namespace veltrane::inference {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// The runtime's own records reach the log's filter and sinks under their own target,
// when the filter lets them through (the default one does not).
TEST(RuntimeLog, TheRuntimesRecordsReachTheLogWhenTheFilterLetsThemThrough) {
  struct Captured {
    std::mutex mutex;
    std::vector<std::string> lines;
  };
  // Kept for the process's life: the runtime's threads may still log after the test.
  static auto& captured = *new Captured;
  log::Destination destination;
  destination.filter = *log::Filter::parse("onnxruntime=trace");
  destination.stderr_sink = [](std::string_view line) {
    std::lock_guard lock(captured.mutex);
    captured.lines.emplace_back(line);
  };
  log::install(std::move(destination));

  ASSERT_TRUE(init_onnx_runtime());
  ASSERT_TRUE(build_onnx_session(testing::bin_folder() / "test_head_pose.onnx", true));

  std::lock_guard lock(captured.mutex);
  EXPECT_THAT(captured.lines, Contains(HasSubstr(" onnxruntime: ")));
}

}  // namespace
}  // namespace veltrane::inference
