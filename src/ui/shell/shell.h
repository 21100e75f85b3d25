#pragma once
// The window shell: one native window with a GPU renderer that runs an immediate-mode
// application on the calling thread until the window closes. Every size here is in
// points (device-independent); the shell turns them into pixels by the window's
// monitor scale (DPI / 96) and rebuilds the fonts and the style when it changes.
#include <imgui.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ui/fonts/fonts.h"

namespace veltrane::ui::shell {

// 8-bit RGBA pixels, row by row from the top.
struct Icon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

struct WindowOptions {
  std::string title;
  std::optional<Icon> icon;
  std::optional<ImVec2> position;           // outer top-left; absent: the system places it
  ImVec2 inner_size{800.0f, 600.0f};
  std::optional<ImVec2> min_inner_size;
  bool resizable = true;
  bool decorations = true;                  // title bar and frame
  bool always_on_top = false;
  // The text sizes (points) this window draws with; the body size is always baked.
  std::vector<float> font_sizes;
  // Keeps the window's placement and the toolkit's interface memory between runs.
  bool persist = true;
};

struct MoveTo {
  ImVec2 position;  // outer top-left
};
struct ResizeTo {
  ImVec2 inner_size;
};
struct Close {};
using WindowCommand = std::variant<MoveTo, ResizeTo, Close>;

// What a frame can ask of its window. Commands apply after the frame, in order.
class Frame {
 public:
  // Draw the next frame at the latest after the delay, counted from this frame's start,
  // even without input. Without a request the window sleeps until input arrives.
  void request_repaint_after(std::chrono::milliseconds delay) {
    if (!repaint_after_ || delay < *repaint_after_) repaint_after_ = delay;
  }
  void send(WindowCommand command) { commands_.push_back(std::move(command)); }
  // The size of the window's monitor.
  ImVec2 monitor_size() const { return monitor_size_; }

  // For the shell and for headless frames.
  explicit Frame(ImVec2 monitor_size = {}) : monitor_size_(monitor_size) {}
  std::optional<std::chrono::milliseconds> repaint_after() const { return repaint_after_; }
  const std::vector<WindowCommand>& commands() const { return commands_; }

 private:
  ImVec2 monitor_size_;
  std::optional<std::chrono::milliseconds> repaint_after_;
  std::vector<WindowCommand> commands_;
};

// The application a window runs. Only `update` is required.
class App {
 public:
  virtual ~App() = default;
  // One frame, between the toolkit's NewFrame and Render.
  virtual void update(ImGuiContext& context, Frame& frame) = 0;
  // The application's own state at each save of the shell's; nothing by default.
  virtual void save() {}
  virtual void on_exit() {}
  virtual std::chrono::seconds auto_save_interval() const { return std::chrono::seconds(30); }
  // Straight-alpha RGBA the window is cleared with before each frame.
  virtual ImVec4 clear_color() const { return ImVec4(12 / 255.0f, 12 / 255.0f, 12 / 255.0f, 180 / 255.0f); }
};

// What the creator gets: the window's interface context, already current, in points.
struct CreationContext {
  ImGuiContext& imgui;
};

using AppCreator = std::function<std::unique_ptr<App>(CreationContext&)>;

// Opens the window, runs the application until the window closes, and returns. An
// error when the window or its renderer cannot start (no display, no Direct3D 11
// device): the text names the step and its cause.
std::expected<void, std::string> run_window(const std::string& app_name, const WindowOptions& options,
                                            const AppCreator& create);

}  // namespace veltrane::ui::shell
