#pragma once
// What the entry point reaches outside this module and a test may replace: the two
// standard streams, the bodies of the threads that the headless mode starts and the
// main window. The defaults are the program's own, except the main window, which
// veltrane.exe's own entry supplies (the window and its toolkit live outside this module).
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "main/engine_links.h"
#include "main/recenter_hotkey.h"
#include "platform/console.h"

namespace veltrane::main {

// Every console text goes out in one write, byte for byte.
struct Console {
  std::function<void(std::string_view)> out = [](std::string_view bytes) { platform::write_stdout(bytes); };
  std::function<void(std::string_view)> err = [](std::string_view bytes) { platform::write_stderr(bytes); };
};

struct Dependencies {
  Console console;
  std::function<void(SessionParams)> headless_session_thread = main::headless_session_thread;
  std::function<void()> recenter_hotkey_thread = recenter_hotkey_loop;
  // Runs the main window until it closes; the shell's error text when it cannot start.
  std::function<std::expected<void, std::string>()> main_window = [] {
    return std::expected<void, std::string>(std::unexpected(std::string("no main window in this program")));
  };
};

}  // namespace veltrane::main
