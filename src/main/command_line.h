#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace veltrane::main {

// One process argument as UTF-8; absent when it was not valid Unicode, so that it
// equals no option and no value.
using Argument = std::optional<std::string>;

// The modes in the order in which they win over each other.
enum class Mode { Status, Recenter, Calibrate, Stop, Start, MainWindow };

struct CommandLine {
  bool status = false;
  bool recenter = false;
  bool calibrate = false;
  bool stop = false;
  bool start = false;
  std::uint64_t camera_index = 0;
  bool cpu_only = false;

  // The first present option in the order above; the main window without any.
  Mode mode() const;
};

// Options match whole arguments, byte for byte; anything else is ignored without a
// word. `--camera` and `--backend` take the argument after their first occurrence.
CommandLine parse_command_line(std::span<const Argument> arguments);

}  // namespace veltrane::main
