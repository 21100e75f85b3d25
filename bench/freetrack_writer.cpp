/*
 * Measures the FreeTrack writer two ways against a shared-memory block made under a fixed name:
 * the cost of one pass, and the passes per second of the detached writer thread, counted from the
 * block's data_id. bench_output creates the mapping and its writable view and hands both to a
 * shared FreeTrackOutput. The thread benchmark keeps its own handle and waits until it is the last
 * holder before its iteration ends.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "output/freetrack_output.h"
#include "platform/file_mapping.h"
#include "tracking/pipeline/freetrack_writer.h"

namespace {

using namespace veltrane;

output::FreeTrackOutputHandle bench_output() {
  // The same size is used to create the mapping and to map its view.
  auto mapping = platform::FileMapping::create("Veltrane_Bench_FreeTrack", output::freetrack_mapping_size,
                                               platform::NameApi::Wide);
  auto view = mapping->map(platform::FileMapping::Access::Write, output::freetrack_mapping_size);
  return std::make_shared<output::FreeTrackOutput>(std::move(*mapping), std::move(*view));
}

// The work of one pass without its pause: target copy, three spring steps, block write.
void BM_FreeTrackWriterPass(benchmark::State& state) {
  auto target = tracking::pipeline::make_target_pose();
  // A target away from zero gives the spring steps a distance to cover.
  target->set({10.0f, -5.0f, 2.0f});
  tracking::pipeline::FreeTrackWriter writer(target, bench_output(), 0.185f);
  for (auto _ : state) writer.pass();
}
BENCHMARK(BM_FreeTrackWriterPass);

// The writer thread as the session runs it, counted over 5 seconds.
void BM_FreeTrackWriterPassesPerSecond(benchmark::State& state) {
  for (auto _ : state) {
    auto out = bench_output();
    auto run = tracking::pipeline::RunFlag::create();
    std::thread(tracking::pipeline::run_freetrack_writer, run, tracking::pipeline::make_target_pose(), out, 0.185f)
        .detach();
    // Gives the new thread time to start writing before the first reading.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = std::chrono::steady_clock::now();
    const std::uint32_t first = out->read()->data_id;
    // Sleeping until start + 5 s keeps the window anchored at start, whatever the first read cost.
    std::this_thread::sleep_until(start + std::chrono::seconds(5));
    const std::uint32_t last = out->read()->data_id;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.clear();
    // Unsigned subtraction stays right across one wrap of data_id; the actual elapsed seconds
    // divide it, oversleep included.
    state.counters["passes_per_second"] = (last - first) / seconds;
    while (out.use_count() > 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
// One iteration of real time: the measuring thread mostly sleeps, so CPU time would mean nothing.
BENCHMARK(BM_FreeTrackWriterPassesPerSecond)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
