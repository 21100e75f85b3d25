#pragma once
// The `--calibrate` window: one borderless, always-on-top window on the window shell
// running the overlay, stretched over its monitor by the overlay's first frames.
#include <memory>
#include <string_view>

#include "ui/shell/shell.h"

namespace veltrane::calibration::overlay {

// Also the shell's name for the window's stored state, so it is kept apart from the
// main window's.
inline constexpr std::string_view overlay_app_name = "Veltrane Calibration";

ui::shell::WindowOptions overlay_window_options();
// Opaque pure black: everything the screens do not paint, which the colour key turns
// see-through.
ImVec4 overlay_clear_color();

// The shell's creator: a new overlay whose first dot appears now.
std::unique_ptr<ui::shell::App> create_overlay_app(ui::shell::CreationContext& context);

// Runs the window until it closes. Whatever the shell gives back, an error to open the
// window included, is of no consequence to the process.
void run_overlay_window();

}  // namespace veltrane::calibration::overlay
