/*
 * Hosts the calibration overlay as an app on the window shell. The options open a borderless,
 * always-on-top window at the origin with a font baked for each text size, and the creator builds
 * an OverlayApp whose overlay starts at the creation instant. Each update wraps the shell frame in
 * monitor and command adapters and runs one overlay ImGui frame. The app keeps the overlay state,
 * the clock and the raw pose source for its whole life, so state carries over between frames while
 * the adapters are rebuilt on each update.
 */
#include "calibration/overlay/imgui/overlay_window.h"

#include <string>

#include "calibration/overlay/imgui/overlay_imgui.h"
#include "calibration/overlay/raw_pose_reader.h"
#include "ui/fonts/fonts.h"
#include "ui/shell/points.h"

namespace veltrane::calibration::overlay {
namespace {

constexpr float initial_width = 1600.0f;
constexpr float initial_height = 900.0f;
// Every text size the screens use (points).
constexpr float text_sizes[] = {18.0f, 20.0f, 24.0f, 26.0f, 40.0f, 42.0f};

struct SteadyFrameClock final : FrameClock {
  Instant now() const override { return OverlayClock::now(); }
};

// The shell's monitor size, absent while it reports none.
struct ShellMonitor final : Monitor {
  explicit ShellMonitor(const ui::shell::Frame& frame) : frame(frame) {}
  std::optional<Size> size() const override {
    const ImVec2 size = frame.monitor_size();
    // Zero, negative and NaN sizes all fail this test, so a monitor of 0 by 0 reads as absent.
    if (!(size.x > 0.0f && size.y > 0.0f)) return std::nullopt;
    return Size{size.x, size.y};
  }
  const ui::shell::Frame& frame;
};

struct ShellCommands final : WindowCommands {
  explicit ShellCommands(ui::shell::Frame& frame) : frame(frame) {}
  // Moves, resizes and closing go to the shell as messages rather than acting on the window here.
  void repaint_after(std::chrono::milliseconds delay) override { frame.request_repaint_after(delay); }
  void move_outer_position(Point position) override { frame.send(ui::shell::MoveTo{{position.x, position.y}}); }
  void set_inner_size(Size size) override { frame.send(ui::shell::ResizeTo{{size.width, size.height}}); }
  void close() override { frame.send(ui::shell::Close{}); }
  ui::shell::Frame& frame;
};

ImFont* proportional_font(float size) { return ui::fonts::font(ui::fonts::Face::Proportional, size); }

class OverlayApp final : public ui::shell::App {
 public:
  explicit OverlayApp(Instant created) : overlay_(created) {}

  void update(ImGuiContext&, ui::shell::Frame& frame) override {
    // Both adapters hold a reference to this update's frame, so they are built anew each update
    // and must not be kept past it.
    ShellMonitor monitor(frame);
    ShellCommands commands(frame);
    overlay_imgui_frame(overlay_, clock_, monitor, commands, raw_pose_, ui::shell::point_scale(), proportional_font);
  }
  ImVec4 clear_color() const override { return overlay_clear_color(); }

 private:
  CalibrationOverlay overlay_;
  SteadyFrameClock clock_;
  MappedRawPoseSource raw_pose_;
};

}  // namespace

ui::shell::WindowOptions overlay_window_options() {
  ui::shell::WindowOptions options;
  options.title = std::string(overlay_app_name);
  options.position = ImVec2(0.0f, 0.0f);
  options.inner_size = ImVec2(initial_width, initial_height);
  options.decorations = false;
  options.always_on_top = true;
  options.font_sizes.assign(std::begin(text_sizes), std::end(text_sizes));
  return options;
}

ImVec4 overlay_clear_color() { return ImVec4(0.0f, 0.0f, 0.0f, 1.0f); }

// The creation context is not used.
std::unique_ptr<ui::shell::App> create_overlay_app(ui::shell::CreationContext&) {
  return std::make_unique<OverlayApp>(OverlayClock::now());
}

void run_overlay_window() {
  (void)ui::shell::run_window(std::string(overlay_app_name), overlay_window_options(), create_overlay_app);
}

}  // namespace veltrane::calibration::overlay
