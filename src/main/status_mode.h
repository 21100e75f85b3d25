#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "main/dependencies.h"

namespace veltrane::main {

inline constexpr std::size_t status_tail_lines = 20;

// The last `count` lines of the text, oldest first, each ended by one line feed. A line
// ends at a line feed, with one carriage return directly before it removed; a last line
// without a line feed still counts, and a final line feed starts no further line.
std::string log_tail(std::string_view text, std::size_t count);

// `--status`: the tail of the log on standard output, or why it cannot be read on
// standard error. Exits 0 either way.
int run_status(const Console& console);

}  // namespace veltrane::main
