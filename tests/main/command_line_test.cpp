/*
 * Table-driven tests of parse_command_line: each Case gives the arguments after the program path
 * and the expected mode, camera index and CPU-only flag. The cases fix the mode priority (status,
 * then recenter, calibrate, stop, start, otherwise the main window) and exact, case-sensitive
 * option matching. They also fix strict parsing of the --camera and --backend values, where only
 * the first occurrence counts and a bad value leaves the default.
 */
#include "main/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace veltrane::main {
namespace {

// Camera index 0 and cpu_only false are the defaults, so most rows give only name, arguments and
// mode.
struct Case {
  const char* name;
  // The test prepends a program path to these, so the parser must skip the first element.
  std::vector<Argument> arguments;  // after the program's own path
  Mode mode;
  std::uint64_t camera_index = 0;
  bool cpu_only = false;
};

// An Argument with no value is a command-line argument that isn't valid Unicode; it matches no
// option and is never a valid option value.
const Argument not_unicode = std::nullopt;

// Camera values take decimal digits with at most one leading plus sign and allow leading zeros.
// The largest 64-bit value is accepted, while one more, or twenty nines, overflows to 0 instead of
// wrapping. Backend must equal "cpu" as a whole, in any ASCII case. "--camera=4" is not
// recognised. An option with no value after it leaves its default, and other options around it
// still count.
const std::vector<Case> cases = {
    {"no arguments", {}, Mode::MainWindow},
    {"unknown and look-alike options", {"--help", "--START", "-start", "--start=1", "start", "--stop "}, Mode::MainWindow},
    {"status beats everything", {"--start", "--stop", "--calibrate", "--recenter", "--status"}, Mode::Status},
    {"recenter beats calibrate and stop", {"--stop", "--calibrate", "--recenter"}, Mode::Recenter},
    {"calibrate beats stop", {"--stop", "--calibrate"}, Mode::Calibrate},
    {"stop beats start", {"--start", "--stop"}, Mode::Stop},
    {"start", {"--start"}, Mode::Start},
    {"not Unicode matches nothing", {not_unicode, "--start"}, Mode::Start},

    {"camera", {"--start", "--camera", "2"}, Mode::Start, 2},
    {"camera with plus sign", {"--camera", "+2", "--start"}, Mode::Start, 2},
    {"camera with leading zeros", {"--camera", "007"}, Mode::MainWindow, 7},
    {"largest camera", {"--camera", "18446744073709551615"}, Mode::MainWindow, std::numeric_limits<std::uint64_t>::max()},
    {"camera beyond 64 bits", {"--camera", "18446744073709551616"}, Mode::MainWindow, 0},
    {"camera of twenty nines", {"--camera", "99999999999999999999"}, Mode::MainWindow, 0},
    {"negative camera", {"--camera", "-2"}, Mode::MainWindow, 0},
    {"camera with a letter", {"--camera", "2a"}, Mode::MainWindow, 0},
    {"camera with a space", {"--camera", " 2"}, Mode::MainWindow, 0},
    {"empty camera", {"--camera", ""}, Mode::MainWindow, 0},
    {"camera of a plus sign alone", {"--camera", "+"}, Mode::MainWindow, 0},
    {"camera of a double sign", {"--camera", "++2"}, Mode::MainWindow, 0},
    {"camera of non-ASCII digits", {"--camera", "\xd9\xa2"}, Mode::MainWindow, 0},
    {"camera as the last argument", {"--start", "--camera"}, Mode::Start, 0},
    {"only the first camera counts", {"--camera", "3", "--camera", "5"}, Mode::MainWindow, 3},
    {"a bad first camera is not made good later", {"--camera", "x", "--camera", "5"}, Mode::MainWindow, 0},
    {"camera value that is not Unicode", {"--camera", not_unicode, "5"}, Mode::MainWindow, 0},
    {"camera glued to its value", {"--camera=4"}, Mode::MainWindow, 0},

    {"cpu backend", {"--backend", "cpu"}, Mode::MainWindow, 0, true},
    {"cpu backend in upper case", {"--backend", "CPU"}, Mode::MainWindow, 0, true},
    {"cpu backend in mixed case", {"--start", "--backend", "cPu"}, Mode::Start, 0, true},
    {"cpu with more after it", {"--backend", "cpux"}, Mode::MainWindow, 0, false},
    {"cpu with a space", {"--backend", "cpu "}, Mode::MainWindow, 0, false},
    {"other backend", {"--backend", "dml"}, Mode::MainWindow, 0, false},
    {"full-width cpu", {"--backend", "\xef\xbd\x83\xef\xbd\x90\xef\xbd\x95"}, Mode::MainWindow, 0, false},
    {"empty backend", {"--backend", ""}, Mode::MainWindow, 0, false},
    {"backend as the last argument", {"--backend"}, Mode::MainWindow, 0, false},
    {"only the first backend counts", {"--backend", "dml", "--backend", "cpu"}, Mode::MainWindow, 0, false},
    {"backend value that is not Unicode", {"--backend", not_unicode, "cpu"}, Mode::MainWindow, 0, false},
    {"camera and backend together", {"--start", "--backend", "Cpu", "--camera", "1"}, Mode::Start, 1, true},
};

// Each case runs separately under SCOPED_TRACE, so a failure names its row and the loop goes on to
// the rest.
TEST(CommandLine, ChoosesTheModeAndReadsCameraAndBackend) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Argument> arguments{"veltrane.exe"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const CommandLine command = parse_command_line(arguments);
    EXPECT_EQ(command.mode(), c.mode);
    EXPECT_EQ(command.camera_index, c.camera_index);
    EXPECT_EQ(command.cpu_only, c.cpu_only);
  }
}

TEST(CommandLine, AnEmptyListIsTheMainWindow) {
  // A list without even the program path must not be read past its end, and gives all defaults.
  const CommandLine command = parse_command_line({});
  EXPECT_EQ(command.mode(), Mode::MainWindow);
  EXPECT_EQ(command.camera_index, 0u);
  EXPECT_FALSE(command.cpu_only);
}

}  // namespace
}  // namespace veltrane::main
