// Measures how many passes the FreeTrack writer makes per second, over 5 seconds, on
// the real "FT_SharedMem", and names the wait it uses between passes. Run by hand:
//   freetrack_writer_rate
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "output/freetrack_output.h"
#include "platform/console.h"
#include "platform/precise_sleep.h"
#include "tracking/pipeline/freetrack_writer.h"

using namespace veltrane;

namespace {

const char* method_name(platform::PreciseSleeper::Method method) {
  switch (method) {
    case platform::PreciseSleeper::Method::HighResolutionTimer: return "high-resolution waitable timer";
    case platform::PreciseSleeper::Method::RaisedTimerResolution: return "Sleep with timeBeginPeriod(1)";
    case platform::PreciseSleeper::Method::ThreadSleep: return "thread sleep";
  }
  return "?";
}

}  // namespace

int main() {
  constexpr auto measured = std::chrono::seconds(5);
  const auto out = output::open_freetrack_output();
  if (!out->has_view()) {
    platform::write_stderr("FT_SharedMem is not available\n");
    return 1;
  }
  auto target = tracking::pipeline::make_target_pose();
  target->set({10.0f, -5.0f, 2.0f});
  auto run = tracking::pipeline::RunFlag::create();
  std::thread(tracking::pipeline::run_freetrack_writer, run, target, out,
              tracking::pipeline::smooth_time_from_smoothing(0.25f))
      .detach();

  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // past the thread's start
  const auto start = std::chrono::steady_clock::now();
  const std::uint32_t first = out->read()->data_id;
  std::this_thread::sleep_until(start + measured);
  const std::uint32_t last = out->read()->data_id;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.clear();

  const platform::PreciseSleeper sleeper;  // chooses as the writer's own did
  platform::write_stdout(fmt::format("{} passes in {:.3f} s: {:.1f} passes per second (wait: {})\n", last - first,
                                     seconds, (last - first) / seconds, method_name(sleeper.method())));
  return 0;
}
