/*
 * Tests the log module: format_line's exact text layout, Filter's parsing and per-target level
 * decisions, and the destination that install sets up, which sends each passing line to a
 * standard-error callback and an optional file. Each LogSinks test installs its own destination
 * before it emits anything, so no test relies on another's setup. Captured collects callback
 * output under a mutex, so lines written from several threads can be compared with the file's
 * contents.
 */
#include "log/log.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "support/test_folder.h"

namespace veltrane::log {
namespace {

using namespace std::chrono;

// Builds a time point from a whole count of microseconds since the epoch, so a test can pin the
// formatted timestamp exactly; the cast loses nothing when the clock's tick is a microsecond or
// finer.
system_clock::time_point at(std::int64_t micros_since_epoch) {
  return system_clock::time_point(duration_cast<system_clock::duration>(microseconds(micros_since_epoch)));
}

// Layout: timestamp with six fractional digits and a Z, the level name right-aligned in five
// characters (WARN and INFO get a leading space), then target, colon, space, message and a single
// newline.
TEST(LogLine, FormatIsExactByteForByte) {
  // 2026-03-01T08:15:42.123456Z
  const std::int64_t t = 1772352942LL * 1'000'000 + 123'456;
  EXPECT_EQ(format_line(at(t), Level::Warn, "veltrane", "dummy missing"),
            "2026-03-01T08:15:42.123456Z  WARN veltrane: dummy missing\n");
  EXPECT_EQ(format_line(at(t), Level::Error, "veltrane::output", "x"),
            "2026-03-01T08:15:42.123456Z ERROR veltrane::output: x\n");
  // At epoch zero every field is zero, and an empty message still leaves the ": " and the newline.
  EXPECT_EQ(format_line(at(0), Level::Info, "a", ""), "1970-01-01T00:00:00.000000Z  INFO a: \n");
  EXPECT_EQ(format_line(at(951782400LL * 1'000'000), Level::Debug, "a", "m"),  // leap day
            "2000-02-29T00:00:00.000000Z DEBUG a: m\n");
  // 999,999 microseconds stays inside the first second: the fraction reads .999999 and the seconds
  // field stays 00.
  EXPECT_EQ(format_line(at(1'000'000 - 1), Level::Trace, "a", "m"), "1970-01-01T00:00:00.999999Z TRACE a: m\n");
}

TEST(LogLine, SubMicrosecondPartIsCutNotRounded) {
  // 1,999,999 ns is 1 ms plus 999,999 ns: cutting gives .001999, while rounding would give
  // .002000.
  const auto t = system_clock::time_point(duration_cast<system_clock::duration>(nanoseconds(1'999'999)));
  // On a clock whose tick is a microsecond or coarser, the cast above has already dropped the
  // nanoseconds, so the check would prove nothing and is skipped.
  if (system_clock::duration(1) < microseconds(1)) {
    EXPECT_EQ(format_line(t, Level::Info, "a", "m"), "1970-01-01T00:00:00.001999Z  INFO a: m\n");
  }
}

// The default passes Info and above for the veltrane target and its child targets, and nothing at
// all for other targets, not even Error.
TEST(LogFilter, DefaultPassesTheSystemsWarningsOnly) {
  const auto filter = Filter::default_filter();
  EXPECT_TRUE(filter.passes(Level::Warn, "veltrane"));
  EXPECT_TRUE(filter.passes(Level::Error, "veltrane::output"));
  EXPECT_TRUE(filter.passes(Level::Info, "veltrane::wink"));
  EXPECT_FALSE(filter.passes(Level::Debug, "veltrane"));
  EXPECT_FALSE(filter.passes(Level::Error, "onnxruntime"));
}

TEST(LogFilter, LongestMatchingPrefixDecides) {
  // Spaces around directives and around '=' are trimmed. veltrane::output is a longer match than
  // veltrane and wins for that target; veltrane::wink falls back to veltrane=warn and loses Info;
  // "other" matches no directive, so nothing passes.
  const auto filter = Filter::parse("veltrane=warn,veltrane::output=trace, onnxruntime = error");
  ASSERT_TRUE(filter);
  EXPECT_FALSE(filter->passes(Level::Info, "veltrane::wink"));
  EXPECT_TRUE(filter->passes(Level::Trace, "veltrane::output"));
  EXPECT_TRUE(filter->passes(Level::Error, "onnxruntime"));
  EXPECT_FALSE(filter->passes(Level::Warn, "onnxruntime"));
  EXPECT_FALSE(filter->passes(Level::Error, "other"));
}

TEST(LogFilter, BareLevelPassesEveryTarget) {
  // A directive with no target applies to every target; level names match in any case, as "trace"
  // does further down.
  const auto filter = Filter::parse("TRACE");
  ASSERT_TRUE(filter);
  EXPECT_TRUE(filter->passes(Level::Trace, "onnxruntime"));
  EXPECT_TRUE(filter->passes(Level::Trace, "veltrane"));
}

TEST(LogFilter, AnyMalformedDirectiveRejectsTheWholeValue) {
  // Rejected: empty input, a target without a level, an unknown level, a trailing or doubled
  // comma, an empty target, a doubled '=', and a space inside the target.
  for (const char* bad : {"", "veltrane", "veltrane=loud", "veltrane=info,", "=info", "veltrane==info",
                          "veltrane=info,,onnx=error", "vel trane=info"}) {
    EXPECT_FALSE(Filter::parse(bad)) << '"' << bad << '"';
  }
}

// Stands in for standard error; a mutex guards the text because the callback may be called from
// several threads at once.
struct Captured {
  std::mutex mutex;
  std::string text;
  std::function<void(std::string_view)> sink() {
    return [this](std::string_view line) {
      std::lock_guard lock(mutex);
      text.append(line);
    };
  }
};

// The file and the callback must receive the same bytes, lines end with a bare \n, and events the
// default filter rejects appear in neither. warn fills its {} placeholders, so "a warning {}" with
// 1 becomes "a warning 1".
TEST(LogSinks, EventsReachStandardErrorThenTheFileAndOthersAreDropped) {
  testing::TestFolder folder;
  Captured err;
  install({Filter::default_filter(), folder / "veltrane.log", err.sink()});
  warn("veltrane", "a warning {}", 1);
  error("veltrane::output", "CreateFileMappingW failed for FT_SharedMem");
  emit(Level::Error, "onnxruntime", "library event");
  emit(Level::Debug, "veltrane", "debug event");
  // The file is read right after the last emit, so each passing line must already be written by
  // then.
  const std::string file = testing::read_file(folder / "veltrane.log");
  EXPECT_EQ(file, err.text);
  EXPECT_NE(file.find("Z  WARN veltrane: a warning 1\n"), std::string::npos);
  EXPECT_NE(file.find("Z ERROR veltrane::output: CreateFileMappingW failed for FT_SharedMem\n"), std::string::npos);
  EXPECT_EQ(file.find("library event"), std::string::npos);
  EXPECT_EQ(file.find('\r'), std::string::npos);
}

TEST(LogSinks, VerboseFilterLetsLibraryEventsThrough) {
  Captured err;
  // A file path of std::nullopt leaves the callback as the only destination.
  install({*Filter::parse("trace"), std::nullopt, err.sink()});
  emit(Level::Trace, "onnxruntime", "library event");
  EXPECT_NE(err.text.find("TRACE onnxruntime: library event\n"), std::string::npos);
}

TEST(LogSinks, ExistingFileIsEmptiedAndAMissingFolderLeavesStandardErrorOnly) {
  testing::TestFolder folder;
  folder.write("veltrane.log", "old contents\n");
  // Installing with a file path empties an existing file before any event is written; the no-op
  // callback keeps these lines off the test's output.
  install({Filter::default_filter(), folder / "veltrane.log", [](std::string_view) {}});
  EXPECT_EQ(testing::read_file(folder / "veltrane.log"), "");

  Captured err;
  // A path under a missing folder doesn't create the folder, and events still reach the callback.
  install({Filter::default_filter(), folder / "no-such-folder" / "veltrane.log", err.sink()});
  warn("veltrane", "still reported");
  EXPECT_NE(err.text.find("still reported"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder / "no-such-folder"));
}

// Two threads write 500 lines each, every message 300 characters long; each file line must end
// with one whole message, so each line has to be written in one piece.
TEST(LogSinks, LinesFromTwoThreadsNeverInterleave) {
  testing::TestFolder folder;
  install({Filter::default_filter(), folder / "veltrane.log", [](std::string_view) {}});
  const std::string long_a(300, 'a');
  const std::string long_b(300, 'b');
  constexpr int per_thread = 500;
  std::thread first([&] {
    for (int i = 0; i < per_thread; ++i) warn("veltrane", "{}", long_a);
  });
  std::thread second([&] {
    for (int i = 0; i < per_thread; ++i) warn("veltrane::wink", "{}", long_b);
  });
  first.join();
  second.join();
  const std::string file = testing::read_file(folder / "veltrane.log");
  int lines = 0;
  for (std::size_t start = 0; start < file.size();) {
    const auto end = file.find('\n', start);
    // A last line without its newline fails here instead of being skipped.
    ASSERT_NE(end, std::string::npos);
    const std::string_view line(file.data() + start, end - start);
    EXPECT_TRUE(line.ends_with("  WARN veltrane: " + long_a) || line.ends_with("  WARN veltrane::wink: " + long_b));
    ++lines;
    start = end + 1;
  }
  // Every line from both threads must be present: 2 × 500 = 1000.
  EXPECT_EQ(lines, 2 * per_thread);
}

}  // namespace
}  // namespace veltrane::log
