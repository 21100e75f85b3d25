#pragma once
// The main window's launch: its window options and the shell's run with `create_app`.
#include <expected>
#include <string>

#include "app/app.h"
#include "ui/shell/shell.h"

namespace veltrane::app {

inline constexpr const char* app_name = "Veltrane";

// The 32 × 32 icon: a cross-hair target (four corner arcs around a central cross) in
// `accent` on a near-black background, fully opaque.
ui::shell::Icon app_icon();

ui::shell::WindowOptions main_window_options();

// Runs the window until it closes; the shell's error when it cannot start.
std::expected<void, std::string> run_main_window(AppDependencies dependencies = {});

}  // namespace veltrane::app
