// Recording one block of 2048 stereo 8-bit frames at 44100 frames per second on the loopback cable, the
// acquisition instruments' tick: wall time against the 46.4 ms the block lasts, and the CPU time spent.
// "Time" is wall time per block; "CPU" the calling thread's CPU time; process_cpu_ms adds the cable's own
// thread. BM_BusyPollRecord polls with no pause at all, for comparison; BM_ContinuousRecord takes the blocks
// of a continuous recording, which follow one another with no gap (46.4 ms each).
#include "../support/timing.h"
#include "wavora_state.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int kFrames = 2048;
constexpr double kBlockMs = 1000.0 * kFrames / 44100.0;

// Opens the input as the instruments do and reports the shared counters when the run ends.
template <typename RecordOne> void runRecording(benchmark::State &state, RecordOne recordOne)
{
    if (wiOpen(2, 44100, 8) != 0) {
        state.SkipWithError("the loopback input did not open");
        return;
    }
    std::vector<short> left(kFrames), right(kFrames);
    double cpuBefore = 1000.0 * benchtiming::cpuSeconds();
    for (auto _ : state) {
        if (recordOne(left.data(), right.data()) != 0) {
            state.SkipWithError("recording failed");
            break;
        }
        benchmark::DoNotOptimize(left.data());
    }
    double blocks = double(state.iterations());
    state.counters["block_ms"] = kBlockMs;
    state.counters["process_cpu_ms"] = blocks > 0 ? (1000.0 * benchtiming::cpuSeconds() - cpuBefore) / blocks : 0.0;
    wiInitBlaster();
}

void BM_Record(benchmark::State &state)
{
    runRecording(state, [](short *left, short *right) {
        int frames = 0;
        return wiRecord(kFrames, &frames, left, right);
    });
}

void BM_BusyPollRecord(benchmark::State &state)
{
    runRecording(state, [](short *left, short *right) {
        int task = 0, frames = 0;
        short done = 0;
        int status = wiStart(kFrames, &task);
        while (status == 0 && done == 0)
            status = wiCheck(task, &frames, &done);
        if (status == 0)
            status = wiXfer(task, &frames, left, right);
        return status != 0 ? status : wiClear(task);
    });
}

// Blocks taken from a continuous recording of 4 queued blocks, each waited for on the done notification.
void BM_ContinuousRecord(benchmark::State &state)
{
    bool started = false;
    runRecording(state, [&started](short *left, short *right) {
        if (!started) {
            started = true;
            int status = wiStartContinuous(kFrames, 4);
            if (status != 0)
                return status;
        }
        int frames = 0, dropped = 0;
        int status = wiWaitContinuous(2000, &frames, &dropped, left, right);
        return status != 0 ? status : (frames == kFrames ? 0 : -1);
    });
}

BENCHMARK(BM_Record)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40)->Repetitions(3);
BENCHMARK(BM_BusyPollRecord)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40)->Repetitions(3);
BENCHMARK(BM_ContinuousRecord)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40)->Repetitions(3);

}  // namespace

int main(int argc, char **argv)
{
    setenv("WAVORA_DEVICE", "loopback", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
