/*
 * Implements `--status` by reading the whole log file and printing its last lines. log_tail splits
 * the text into line views and copies only the final `count`; run_status reports each failure on
 * standard error and still exits 0.
 */
#include "main/status_mode.h"

#include <fmt/format.h>

#include <vector>

#include "log/log.h"
#include "main/shell_names.h"
#include "platform/text_file.h"

namespace veltrane::main {

std::string log_tail(std::string_view text, std::size_t count) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Only a line ended by a line feed loses its carriage return, so "a\r\nb\r" gives "a" and
    // "b\r".
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  // With 25 lines and count 20, copying starts at index 5. With fewer lines than count, all of
  // them are copied.
  const std::size_t first = lines.size() > count ? lines.size() - count : 0;
  std::string tail;
  for (std::size_t i = first; i < lines.size(); ++i) {
    tail.append(lines[i]);
    tail.push_back('\n');
  }
  return tail;
}

int run_status(const Console& console) {
  const auto path = log::log_path();
  if (!path) {
    console.err("Cannot read log: the temporary folder is unknown\n");
    return exit_success;
  }
  const auto text = platform::read_text_file(*path);
  if (!text) {
    console.err(fmt::format("Cannot read log: {}\n", text.error().message));
    return exit_success;
  }
  const std::string tail = log_tail(*text, status_tail_lines);
  if (!tail.empty()) console.out(tail);
  return exit_success;
}

}  // namespace veltrane::main
