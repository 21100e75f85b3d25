// One overlay frame as the window draws it, without a window: a Dear ImGui frame with
// the overlay's panel, its update and raw-pose read, and the dot screen's shapes and
// texts in the baked fonts, through Render. Target: below 0.2 ms, since the overlay
// draws 60 times a second over the game.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include <chrono>

#include "calibration/overlay/imgui/overlay_imgui.h"
#include "calibration/overlay/raw_pose_reader.h"
#include "tracking/pipeline/raw_pose.h"
#include "ui/fonts/fonts.h"

namespace {

using namespace veltrane::calibration::overlay;

struct Seams final : FrameClock, Monitor, WindowCommands {
  Instant t = OverlayClock::now();
  Instant now() const override { return t; }
  std::optional<Size> size() const override { return Size{1920.0f, 1080.0f}; }
  void repaint_after(std::chrono::milliseconds) override {}
  void move_outer_position(Point) override {}
  void set_inner_size(Size) override {}
  void close() override {}
};

ImFont* proportional(float size) { return veltrane::ui::fonts::font(veltrane::ui::fonts::Face::Proportional, size); }

void BM_OverlayWindowFrame(benchmark::State& state) {
  auto tracker = veltrane::tracking::pipeline::RawPoseMapping::create();
  tracker.write({3.0f, -2.0f, 1.0f});
  ImGuiContext* context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(1920.0f, 1080.0f);
  io.DeltaTime = 1.0f / 60.0f;
  constexpr float sizes[] = {18.0f, 20.0f, 24.0f, 26.0f, 40.0f, 42.0f};
  veltrane::ui::fonts::add_fonts(*io.Fonts, sizes, 1.0f);
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);

  Seams seams;
  MappedRawPoseSource poses;
  CalibrationOverlay overlay(seams.t);
  overlay.dot_index = 5;  // five captured dots, the dark target with its outline
  int frames = 0;
  for (auto _ : state) {
    seams.t += std::chrono::milliseconds(16);
    if (++frames % 60 == 0) overlay.steady_since.reset();  // keep the hold ring, never capture
    ImGui::NewFrame();
    overlay_imgui_frame(overlay, seams, seams, seams, poses, 1.0f, proportional);
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
  }
  state.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
  ImGui::DestroyContext(context);
}
BENCHMARK(BM_OverlayWindowFrame);

}  // namespace
