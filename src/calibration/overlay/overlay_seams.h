#pragma once
// What one overlay frame reaches outside its own state: the clock, this frame's input,
// the monitor, the window, the tracker's raw pose and the painter. The window shell
// provides the real ones; tests drive frames through their own.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "calibration/overlay/overlay_state.h"

namespace veltrane::calibration::overlay {

struct Point {
  float x = 0.0f;
  float y = 0.0f;
};

struct Size {
  float width = 0.0f;
  float height = 0.0f;
};

struct Rect {
  float left = 0.0f;
  float top = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

// Red, green, blue and alpha with the colour already multiplied by alpha in linear
// light; opaque colours have alpha 255.
struct Color {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Color&) const = default;
};

class FrameClock {
 public:
  virtual ~FrameClock() = default;
  virtual Instant now() const = 0;
};

enum class Key { Escape, Space };

// The input events of this frame only.
class FrameInput {
 public:
  virtual ~FrameInput() = default;
  // A key-press event for the key; a repeated press counts.
  virtual bool key_pressed(Key key) const = 0;
  // A press of the primary pointer button, anywhere.
  virtual bool primary_pressed() const = 0;
};

class Monitor {
 public:
  virtual ~Monitor() = default;
  // The size of the monitor that shows the window, in the toolkit's logical units;
  // absent while the window shell does not know it.
  virtual std::optional<Size> size() const = 0;
};

class WindowCommands {
 public:
  virtual ~WindowCommands() = default;
  virtual void repaint_after(std::chrono::milliseconds delay) = 0;
  virtual void move_outer_position(Point position) = 0;
  virtual void set_inner_size(Size size) = 0;
  virtual void close() = 0;
};

class RawPoseSource {
 public:
  virtual ~RawPoseSource() = default;
  // The tracker's latest raw pose; absent when no tracker publishes one.
  virtual std::optional<RawPose> read() = 0;
};

// The central panel over the whole window and the shapes painted on it.
class ScreenPainter {
 public:
  virtual ~ScreenPainter() = default;
  virtual Rect panel() const = 0;
  virtual void filled_circle(Point center, float radius, Color fill) = 0;
  virtual void circle_outline(Point center, float radius, float width, Color stroke) = 0;
  // One line of the proportional font at `size`, centred on the anchor both ways.
  virtual void centered_text(Point anchor, float size, Color color, std::string_view text) = 0;
};

struct OverlayFrame {
  const FrameClock& clock;
  const FrameInput& input;
  const Monitor& monitor;
  WindowCommands& window;
  RawPoseSource& raw_pose;
  ScreenPainter& painter;
};

}  // namespace veltrane::calibration::overlay
