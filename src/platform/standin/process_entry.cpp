/*
 * Reads the process's arguments from /proc/self/cmdline, leaves the standard streams as they are,
 * and ends the process with a flush and quick_exit.
 */
#include "platform/process_entry.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "util/utf.h"

namespace veltrane::platform {

std::vector<std::optional<std::string>> process_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::optional<std::string>> arguments;
  std::size_t start = 0;
  while (start < text.size()) {
    // Arguments are zero-terminated; a last one without a terminator runs to the end of the text,
    // where npos ends the loop.
    const auto end = text.find('\0', start);
    std::string argument = text.substr(start, end - start);
    if (util::is_valid_utf8(argument)) arguments.emplace_back(std::move(argument));
    else arguments.emplace_back(std::nullopt);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return arguments;
}

// The stand-in's streams carry bytes unchanged already.
void use_binary_standard_streams() {}

void end_process(int code) {
  std::fflush(nullptr);
  // quick_exit runs no static destructors and no atexit handlers.
  std::quick_exit(code);
}

}  // namespace veltrane::platform
