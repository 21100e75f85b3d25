// One frame of the calibration overlay as it runs 60 times a second over the game: the
// update with its raw-pose read (open, map, copy, unmap, close of the mapping) and the
// dot screen's shapes and texts handed to a painter. Target: below 0.2 ms.
#include <benchmark/benchmark.h>

#include <chrono>

#include "calibration/overlay/raw_pose_reader.h"
#include "calibration/overlay/update_overlay.h"
#include "tracking/pipeline/raw_pose.h"

namespace {

using namespace veltrane::calibration::overlay;

struct Clock final : FrameClock {
  Instant t = OverlayClock::now();
  Instant now() const override { return t; }
};
struct NoInput final : FrameInput {
  bool key_pressed(Key) const override { return false; }
  bool primary_pressed() const override { return false; }
};
struct FullHd final : Monitor {
  std::optional<Size> size() const override { return Size{1920.0f, 1080.0f}; }
};
struct Window final : WindowCommands {
  void repaint_after(std::chrono::milliseconds) override {}
  void move_outer_position(Point) override {}
  void set_inner_size(Size) override {}
  void close() override {}
};
// Keeps what a painter would need so the shapes are not optimised away.
struct Painter final : ScreenPainter {
  float sum = 0.0f;
  std::size_t text_bytes = 0;
  Rect panel() const override { return {0.0f, 0.0f, 1920.0f, 1080.0f}; }
  void filled_circle(Point c, float r, Color) override { sum += c.x + r; }
  void circle_outline(Point c, float r, float w, Color) override { sum += c.y + r + w; }
  void centered_text(Point a, float s, Color, std::string_view text) override {
    sum += a.x + s;
    text_bytes += text.size();
  }
};

// A dot held still with the hold ring showing: the fullest dot screen. Every 1.4 s
// of frames would capture the dot, so the hold restarts before that.
void BM_OverlayFrame(benchmark::State& state) {
  auto tracker = veltrane::tracking::pipeline::RawPoseMapping::create();
  tracker.write({3.0f, -2.0f, 1.0f});
  Clock clock;
  NoInput input;
  FullHd monitor;
  Window window;
  MappedRawPoseSource poses;
  Painter painter;
  OverlayFrame frame{clock, input, monitor, window, poses, painter};
  CalibrationOverlay overlay(clock.t);
  overlay.dot_index = 4;
  int frames = 0;
  for (auto _ : state) {
    clock.t += std::chrono::milliseconds(16);
    if (++frames % 60 == 0) overlay.steady_since.reset();
    update_overlay(overlay, frame);
    benchmark::DoNotOptimize(painter.sum);
  }
  state.counters["text_bytes"] = static_cast<double>(painter.text_bytes);
}
BENCHMARK(BM_OverlayFrame);

// The raw-pose read alone.
void BM_RawPoseRead(benchmark::State& state) {
  auto tracker = veltrane::tracking::pipeline::RawPoseMapping::create();
  tracker.write({3.0f, -2.0f, 1.0f});
  for (auto _ : state) benchmark::DoNotOptimize(read_raw_pose());
}
BENCHMARK(BM_RawPoseRead);

}  // namespace
