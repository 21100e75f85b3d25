#pragma once
// Overlay frames without a window: a clock that moves only when told, the input of
// one frame, a monitor, recorded window commands and painted shapes, and a raw pose
// that a test sets.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "calibration/overlay/overlay_seams.h"
#include "calibration/overlay/update_overlay.h"

namespace veltrane::calibration::overlay::testing {

using namespace std::chrono_literals;

struct Shape {
  enum class Kind { Filled, Outline, Text } kind;
  Point at;
  float radius = 0.0f;  // circles
  float width = 0.0f;   // outlines
  float size = 0.0f;    // texts
  Color color;
  std::string text;
};

class RecordingPainter final : public ScreenPainter {
 public:
  Rect rect{0.0f, 0.0f, 1920.0f, 1080.0f};
  std::vector<Shape> shapes;

  Rect panel() const override { return rect; }
  void filled_circle(Point center, float radius, Color fill) override {
    shapes.push_back({Shape::Kind::Filled, center, radius, 0.0f, 0.0f, fill, {}});
  }
  void circle_outline(Point center, float radius, float width, Color stroke) override {
    shapes.push_back({Shape::Kind::Outline, center, radius, width, 0.0f, stroke, {}});
  }
  void centered_text(Point anchor, float size, Color color, std::string_view text) override {
    shapes.push_back({Shape::Kind::Text, anchor, 0.0f, 0.0f, size, color, std::string(text)});
  }

  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& s : shapes) {
      if (s.kind == Shape::Kind::Text) out.push_back(s.text);
    }
    return out;
  }
  std::size_t count(Shape::Kind kind) const {
    std::size_t n = 0;
    for (const auto& s : shapes) n += s.kind == kind;
    return n;
  }
};

struct Commands final : WindowCommands {
  std::vector<std::chrono::milliseconds> repaints;
  std::vector<Point> moves;
  std::vector<Size> sizes;
  int closes = 0;
  void repaint_after(std::chrono::milliseconds delay) override { repaints.push_back(delay); }
  void move_outer_position(Point position) override { moves.push_back(position); }
  void set_inner_size(Size size) override { sizes.push_back(size); }
  void close() override { ++closes; }
};

struct Input {
  bool escape = false;
  bool space = false;
  bool click = false;
};

// One overlay created at time zero, driven frame by frame.
class OverlayDriver : FrameClock, FrameInput, Monitor, RawPoseSource {
 public:
  OverlayDriver() : overlay(start) {}

  static inline const Instant start{std::chrono::hours(1)};
  CalibrationOverlay overlay;
  std::optional<RawPose> pose;           // what the tracker publishes, if anything
  std::optional<Size> monitor{{1920.0f, 1080.0f}};
  Commands commands;
  RecordingPainter painter;
  int pose_reads = 0;

  // Runs one frame at `at` after the start; the commands and shapes are this frame's.
  void frame(std::chrono::nanoseconds at, Input input = {}) {
    now_ = start + at;
    input_ = input;
    commands = {};
    painter.shapes.clear();
    OverlayFrame frame{*this, *this, *this, commands, *this, painter};
    update_overlay(overlay, frame);
  }

  Instant now() const override { return now_; }
  bool key_pressed(Key key) const override { return key == Key::Escape ? input_.escape : input_.space; }
  bool primary_pressed() const override { return input_.click; }
  std::optional<Size> size() const override { return monitor; }
  std::optional<RawPose> read() override {
    ++pose_reads;
    return pose;
  }

 private:
  Instant now_ = start;
  Input input_;
};

}  // namespace veltrane::calibration::overlay::testing
