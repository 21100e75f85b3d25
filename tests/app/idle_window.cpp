// Figures, not a test: the main window left idle for ten seconds on the real shell,
// with its frames counted and the process's CPU time read, printed as
// "frames/s=... cpu_ms_per_s=...". Run under Xvfb + Wine by hand.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "app/main_window.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpu_seconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto seconds = [](FILETIME t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

class Counting final : public veltrane::ui::shell::App {
 public:
  explicit Counting(std::unique_ptr<veltrane::ui::shell::App> app) : app_(std::move(app)) {}
  void update(ImGuiContext& context, veltrane::ui::shell::Frame& frame) override {
    const auto now = Clock::now();
    app_->update(context, frame);
    if (frames_ == 0) start_ = now, cpu_start_ = cpu_seconds();
    ++frames_;
    // Two seconds to settle, then eight measured.
    if (now - start_ >= std::chrono::seconds(2) && !measuring_) {
      measuring_ = true;
      measure_start_ = now;
      measure_frames_ = frames_;
      cpu_start_ = cpu_seconds();
    }
    if (measuring_ && now - measure_start_ >= std::chrono::seconds(8)) {
      const double seconds = std::chrono::duration<double>(now - measure_start_).count();
      std::printf("frames/s=%.1f cpu_ms_per_s=%.1f\n", (frames_ - measure_frames_) / seconds,
                  (cpu_seconds() - cpu_start_) * 1000.0 / seconds);
      std::fflush(stdout);
      frame.send(veltrane::ui::shell::Close{});
    }
  }

 private:
  std::unique_ptr<veltrane::ui::shell::App> app_;
  long frames_ = 0, measure_frames_ = 0;
  bool measuring_ = false;
  Clock::time_point start_, measure_start_;
  double cpu_start_ = 0;
};

}  // namespace

int main() {
  auto options = veltrane::app::main_window_options();
  options.persist = false;
  const auto result = veltrane::ui::shell::run_window("VeltraneIdle", options, [](auto& creation) {
    return std::make_unique<Counting>(veltrane::app::create_app(creation));
  });
  if (!result) std::fprintf(stderr, "%s\n", result.error().c_str());
  return result ? 0 : 1;
}
