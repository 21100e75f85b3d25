// One frame of the main window, headless: the toolkit's NewFrame, update_app and
// Render (the draw lists the renderer would upload), in the four states a user sees.
#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>

#include "app/app.h"
#include "ui/fonts/fonts.h"
#include "ui/shell/points.h"

namespace {

using veltrane::app::App;
using veltrane::app::Tab;

enum class View { TrackingIdle, TrackingWithPose, Settings, HelpOpen };

void BM_UpdateApp(benchmark::State& state) {
  const auto view = static_cast<View>(state.range(0));
  ImGuiContext* context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // No ini file is read or written, so saved layouts cannot change the frames.
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(520, 480);
  // Dear ImGui's NewFrame needs a positive DeltaTime.
  io.DeltaTime = 1.0f / 60.0f;
  veltrane::ui::shell::set_point_scale(1.0f);
  veltrane::ui::fonts::add_fonts(*io.Fonts, veltrane::app::app_font_sizes(), 1.0f);
  // The atlas must be built before the first NewFrame.
  io.Fonts->Build();

  veltrane::app::AppDependencies deps;
  // An output with no mapping and an empty view, so the app opens no shared memory.
  deps.open_output = [] {
    return std::make_shared<veltrane::output::FreeTrackOutput>(std::nullopt, veltrane::platform::MappedView{});
  };
  veltrane::ui::shell::CreationContext creation{*context};
  std::unique_ptr<App> app = veltrane::app::create_app(creation, std::move(deps));
  // HelpOpen also gets a pose, so the help is drawn over a window that shows one.
  if (view == View::TrackingWithPose || view == View::HelpOpen) {
    app->status->set_running(true);
    app->status->publish({12.3f, -4.5f, 1.2f, 30.0f, -8.0f, 0.5f, 29.7f});
  }
  if (view == View::Settings) app->tab = Tab::Settings;
  if (view == View::HelpOpen) app->help_open = true;

  float yaw = 0.0f;
  for (auto _ : state) {
    // Only this view republishes each frame; yaw climbs by 0.5 to 40.5, then jumps to -40, a
    // 162-frame cycle.
    if (view == View::TrackingWithPose) app->status->publish({yaw, -4.5f, 1.2f, yaw * 2, -8.0f, 0.5f, 29.7f});
    yaw = yaw > 40.0f ? -40.0f : yaw + 0.5f;
    veltrane::ui::shell::Frame frame;
    ImGui::NewFrame();
    veltrane::app::update_app(*app, *context, frame);
    ImGui::Render();
    // Uses Render's output so the draw lists are not optimised away.
    benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
  }
  // The app goes before the context it was created with.
  app.reset();
  ImGui::DestroyContext(context);
}
BENCHMARK(BM_UpdateApp)
    ->ArgName("view")
    ->Arg(static_cast<int>(View::TrackingIdle))
    ->Arg(static_cast<int>(View::TrackingWithPose))
    ->Arg(static_cast<int>(View::Settings))
    ->Arg(static_cast<int>(View::HelpOpen))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
