// The two texts the shell builds itself: the log tail of `--status` and the headless
// status line.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "main/headless.h"
#include "main/status_mode.h"

namespace veltrane::main {
namespace {

std::string numbered_lines(int first, int last, const char* end = "\n") {
  std::string text;
  for (int i = first; i <= last; ++i) text += "line " + std::to_string(i) + end;
  return text;
}

TEST(LogTail, KeepsTheLastTwentyLinesEachEndedByOneLineFeed) {
  struct Case {
    const char* name;
    std::string text;
    std::string tail;
  };
  // Only one carriage return right before a line feed is dropped. A carriage return elsewhere, or
  // at the very end, stays, and a missing last line feed is added. Empty lines count toward the
  // twenty.
  const Case cases[] = {
      {"empty", "", ""},
      {"three lines", "a\nb\nc\n", "a\nb\nc\n"},
      {"last line without line feed", "a\nb", "a\nb\n"},
      {"carriage returns before line feeds", "a\r\nb\r\n", "a\nb\n"},
      {"only one carriage return goes", "a\r\r\n", "a\r\n"},
      {"a carriage return inside a line stays", "a\rb\n", "a\rb\n"},
      {"a carriage return at the very end stays", "a\nb\r", "a\nb\r\n"},
      {"one empty line", "\n", "\n"},
      {"empty lines count", "\n\n\nx\n", "\n\n\nx\n"},
      {"twenty lines", numbered_lines(1, 20), numbered_lines(1, 20)},
      {"twenty-five lines", numbered_lines(1, 25), numbered_lines(6, 25)},
      {"twenty-five CRLF lines", numbered_lines(1, 25, "\r\n"), numbered_lines(6, 25)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(log_tail(c.text, status_tail_lines), c.tail);
  }
}

TEST(StatusLine, ShowsSignedAnglesWithOneDecimalAndTheFrameRate) {
  using tracking::pipeline::PoseSnapshot;
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  struct Case {
    PoseSnapshot pose;
    const char* line;
  };
  // The first three values show as yaw, pitch and roll and the seventh as fps; the cases with 9
  // and 0 in between give the same layout. Rounding to one decimal: -12.34 gives -12.3, 99.99
  // gives +100.0, 29.96 gives 30.0. -0.04 keeps its sign as -0.0. Fields are six wide, and -1234.6
  // simply overflows.
  const Case cases[] = {
      {{1.5f, -12.34f, 0.0f, 9.0f, 9.0f, 9.0f, 29.96f}, "yaw=  +1.5 pitch= -12.3 roll=  +0.0  fps=30.0  "},
      {{-1234.56f, 0.04f, 99.99f, 0.0f, 0.0f, 0.0f, 1000.0f}, "yaw=-1234.6 pitch=  +0.0 roll=+100.0  fps=1000.0  "},
      {{-0.04f, 45.0f, -90.0f, 0.0f, 0.0f, 0.0f, 0.5f}, "yaw=  -0.0 pitch= +45.0 roll= -90.0  fps=0.5  "},
      // Values that are not finite stand right-aligned like the numbers.
      {{nan, inf, -inf, 0.0f, 0.0f, 0.0f, 30.0f}, "yaw=  +nan pitch=  +inf roll=  -inf  fps=30.0  "},
  };
  for (const Case& c : cases) EXPECT_EQ(format_status_line(c.pose), c.line);
}

}  // namespace
}  // namespace veltrane::main
