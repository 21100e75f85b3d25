// Prints the overlay window's frame rate and the time its frames take, where
// benchmarks cannot run, under Wine and a display: run it by hand. The overlay runs as
// in `--calibrate` for five seconds, without a tracker.
#include <chrono>
#include <cstdio>
#include <memory>

#include "calibration/overlay/imgui/overlay_window.h"

namespace {

using namespace veltrane;
using Clock = std::chrono::steady_clock;

class CountingApp final : public ui::shell::App {
 public:
  explicit CountingApp(std::unique_ptr<ui::shell::App> overlay) : overlay_(std::move(overlay)) {}
  ~CountingApp() override {
    const std::chrono::duration<double> ran = last_ - first_;
    std::printf("overlay: %d frames in %.2f s = %.1f frames/s; update %.1f us per frame\n", frames_, ran.count(),
                frames_ > 1 ? (frames_ - 1) / ran.count() : 0.0, busy_.count() / frames_);
  }
  void update(ImGuiContext& context, ui::shell::Frame& frame) override {
    const auto start = Clock::now();
    if (frames_ == 0) first_ = start;
    overlay_->update(context, frame);
    busy_ += Clock::now() - start;
    last_ = start;
    ++frames_;
    if (start - first_ > std::chrono::seconds(5)) frame.send(ui::shell::Close{});
  }
  ImVec4 clear_color() const override { return overlay_->clear_color(); }

 private:
  std::unique_ptr<ui::shell::App> overlay_;
  int frames_ = 0;
  Clock::time_point first_, last_;
  std::chrono::duration<double, std::micro> busy_{0};
};

}  // namespace

int main() {
  const auto result = ui::shell::run_window(std::string(calibration::overlay::overlay_app_name),
                                            calibration::overlay::overlay_window_options(),
                                            [](ui::shell::CreationContext& context) -> std::unique_ptr<ui::shell::App> {
                                              return std::make_unique<CountingApp>(
                                                  calibration::overlay::create_overlay_app(context));
                                            });
  if (!result) std::printf("no window: %s\n", result.error().c_str());
}
