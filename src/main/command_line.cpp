/*
 * Turns the argument list into a CommandLine. Each mode flag is set when its option appears
 * anywhere. The camera and backend values come from the argument after the first occurrence of
 * their option. A malformed value gives camera 0 or the default backend rather than an error.
 * mode() then picks one mode by fixed precedence.
 */
#include "main/command_line.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace veltrane::main {
namespace {

constexpr std::string_view status_option = "--status";
constexpr std::string_view recenter_option = "--recenter";
constexpr std::string_view calibrate_option = "--calibrate";
constexpr std::string_view stop_option = "--stop";
constexpr std::string_view start_option = "--start";
constexpr std::string_view camera_option = "--camera";
constexpr std::string_view backend_option = "--backend";
constexpr std::string_view cpu_backend = "cpu";

// An absent argument, one that was not valid Unicode, never equals any option.
bool is(const Argument& argument, std::string_view option) { return argument && *argument == option; }

bool present(std::span<const Argument> arguments, std::string_view option) {
  return std::ranges::any_of(arguments, [&](const Argument& a) { return is(a, option); });
}

// The argument after the first occurrence of the option; absent when the option is
// missing or last.
const Argument* value_of(std::span<const Argument> arguments, std::string_view option) {
  // The bound i + 1 < size means an option in last place yields nullptr. The value may itself be
  // an option: in "--camera --start" the camera value is "--start", giving camera 0, while --start
  // still counts as present.
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (is(arguments[i], option)) return &arguments[i + 1];
  }
  return nullptr;
}

// An optional plus sign, then decimal digits only, within 64 bits; else camera 0.
std::uint64_t parse_camera_index(const Argument* value) {
  // Examples: "+3" gives 3; "-1", "3x", "+" and "" give 0. A number above 2^64 - 1 makes
  // from_chars report out of range, which also gives 0.
  if (value == nullptr || !*value) return 0;
  std::string_view digits = **value;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) return 0;
  std::uint64_t index = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (error != std::errc() || end != digits.data() + digits.size()) return 0;
  return index;
}

bool is_cpu_backend(const Argument* value) {
  if (value == nullptr || !*value) return false;
  // Folds only ASCII letters, so "CPU" and "Cpu" select the CPU backend; any other value, or none,
  // leaves cpu_only false.
  std::string folded = **value;
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded == cpu_backend;
}

}  // namespace

// Checked in declaration order, so "--stop --status" gives Status.
Mode CommandLine::mode() const {
  if (status) return Mode::Status;
  if (recenter) return Mode::Recenter;
  if (calibrate) return Mode::Calibrate;
  if (stop) return Mode::Stop;
  if (start) return Mode::Start;
  return Mode::MainWindow;
}

CommandLine parse_command_line(std::span<const Argument> arguments) {
  CommandLine command;
  command.status = present(arguments, status_option);
  command.recenter = present(arguments, recenter_option);
  command.calibrate = present(arguments, calibrate_option);
  command.stop = present(arguments, stop_option);
  command.start = present(arguments, start_option);
  command.camera_index = parse_camera_index(value_of(arguments, camera_option));
  command.cpu_only = is_cpu_backend(value_of(arguments, backend_option));
  return command;
}

}  // namespace veltrane::main
