#pragma once
// The main window's application record and the two operations through which the
// window shell drives it: `create_app` once when the window has opened, `update_app`
// every frame.
#include <imgui.h>
#include <imgui_internal.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "output/freetrack_output.h"
#include "tracking/pipeline/session.h"
#include "tracking/records/session_records.h"
#include "ui/shell/shell.h"
#include "wink/wink_config.h"

namespace veltrane::app {

using output::FreeTrackOutputHandle;
using tracking::pipeline::SessionParams;
using tracking::pipeline::TrackerStatusHandle;
using wink::WinkConfig;

enum class Tab : std::uint8_t { Tracking = 0, Settings = 1 };

// What START TRACKING copies into a new session. Starts from these defaults at every
// launch and is never stored.
struct TrackingSettings {
  std::size_t camera_index = 0;
  float yaw_scale = 1.0f;          // gains while no calibration is loaded
  float pitch_scale = 1.0f;
  float roll_scale = 1.0f;
  float dead_zone = 3.0f;          // degrees
  float smoothing = 0.25f;         // 0 to 0.99
  std::uint32_t arms = 48;         // channel shaping: lock directions
  std::uint32_t lanes = 3;         // channel shaping: lanes per axis
  float center_dead_zone = 0.5f;   // fraction
  float lane_grab = 0.8f;          // fraction
  bool cpu_only = false;           // no control sets it: DirectML with the CPU as fallback
  bool shaping_enabled = true;
  bool emphasize_hv = true;
  bool operator==(const TrackingSettings&) const = default;
};

// What the window reaches outside itself and a test may replace: the session thread's
// body, how a detached thread is started, and the FreeTrack output it opens.
struct AppDependencies {
  std::function<void(SessionParams)> session_thread = [](SessionParams params) {
    tracking::pipeline::gui_session_thread(std::move(params));
  };
  // Starts the body on a new detached thread; the system's refusal as text.
  std::function<std::expected<void, std::string>(std::function<void()>)> start_detached = start_detached_thread;
  std::function<FreeTrackOutputHandle()> open_output = output::open_freetrack_output;

  static std::expected<void, std::string> start_detached_thread(std::function<void()> body);
};

struct App final : ui::shell::App {
  WinkConfig wink;
  TrackerStatusHandle status;
  FreeTrackOutputHandle output;
  TrackingSettings settings;
  bool help_open = false;
  Tab tab = Tab::Tracking;
  AppDependencies dependencies;

  void update(ImGuiContext& context, ui::shell::Frame& frame) override;
};

// The Help window's rectangle moved into the area, and made smaller where the area is:
// wholly inside, as near to where it was as the area allows.
ImRect fit_help_window(ImRect window, ImRect area);

// The text sizes (points) the main window draws with, for its window options.
std::vector<float> app_font_sizes();

// Installs the theme, creates the status record and the FreeTrack output, loads the
// wink settings and fills the defaults. Never fails.
std::unique_ptr<App> create_app(ui::shell::CreationContext& creation, AppDependencies dependencies = {});

// One frame: the top bar, the central panel, the Help window while open, and a repaint
// request 16 ms ahead.
void update_app(App& app, ImGuiContext& context, ui::shell::Frame& frame);

// The top bar's content: the two tab buttons and, at the right, the Help toggle.
void tab_bar(ImGuiContext& context, Tab& tab, bool& help_open);

// One tab button: caption in `accent` when current (else `text_muted`), underlined
// when current; a click makes it current. Colours follow the tab as read before the click.
void tab_button(ImGuiContext& context, Tab& current, Tab tab, const char* label);

}  // namespace veltrane::app
