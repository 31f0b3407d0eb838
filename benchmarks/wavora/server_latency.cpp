// Latency of a start on a sound server beside the loopback cable's, in one run: a private PipeWire (the
// tests' rig) serves ALSA's "default". For each device, STARTS times (default 10): the input records
// continuously in 441-frame blocks (10 ms), the output opens idle, then woStart loops a tone; timed from
// the woStart call are
//   start to sound:    woCheck's position first above 0 (the device says the first frame has been played);
//   start to recorded: the first frame of the tone recorded, dated by its place in the block that brought
//                      it (the block's arrival less the frames after it).
// Prints the median and the largest of each, per device.
#include "../support/timing.h"
#include "Wavora.h"
#include "pipewire_rig.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {
using benchtiming::Clock;
using benchtiming::median;
using benchtiming::msSince;
constexpr int kBlockFrames = 441;
constexpr int kToneFrames = 2048;

struct Times {
    std::vector<double> sound, recorded;
};

// Reads what the recording holds now, without waiting.
void drain()
{
    std::vector<short> left(kBlockFrames), right(kBlockFrames);
    int frames = 1, dropped = 0;
    while (frames > 0 && wiReadContinuous(&frames, &dropped, left.data(), right.data()) == 0) {
    }
}

// One start on `device`; false when a step fails (the reason printed).
bool timeOneStart(const char *device, Times &times)
{
    wiSetDevice(device);
    woSetDevice(device);
    if (wiOpen(2, 44100, 8) != 0 || wiStartContinuous(kBlockFrames, 64) != 0 || woOpen(2, 44100, 8) != 0) {
        char reason[WAVORA_ERROR_TEXT_SIZE] = {};
        wiOpenError(reason, sizeof reason);
        std::fprintf(stderr, "%s: cannot open (%s)\n", device, reason);
        return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    drain();
    std::vector<short> tone(kToneFrames);
    for (int i = 0; i < kToneFrames; ++i) tone[i] = short(i % 32 < 16 ? 100 : -100);
    int task = 0;
    const Clock::time_point started = Clock::now();
    if (woStart(kToneFrames, -1, tone.data(), tone.data(), &task) != 0) return false;
    double sound = -1, recorded = -1;
    std::vector<short> left(kBlockFrames), right(kBlockFrames);
    while ((sound < 0 || recorded < 0) && msSince(started) < 2000) {
        if (sound < 0) {
            int position = 0;
            short done = 0;
            if (woCheck(task, &position, &done) == 0 && position > 0) sound = msSince(started);
        }
        int frames = 0, dropped = 0;
        if (recorded < 0 && wiWaitContinuous(1, &frames, &dropped, left.data(), right.data()) == 0 && frames > 0) {
            const double arrived = msSince(started);
            for (int i = 0; i < frames; ++i) {
                if (std::abs(left[i]) > 50) {
                    recorded = arrived - (frames - i) * 1000.0 / 44100;
                    break;
                }
            }
        }
    }
    woClear(task);
    woClose();
    wiClose();
    if (sound < 0 || recorded < 0) {
        std::fprintf(stderr, "%s: the tone was not %s within 2 s\n", device, sound < 0 ? "played" : "recorded");
        return false;
    }
    times.sound.push_back(sound);
    times.recorded.push_back(recorded);
    return true;
}

double largest(const std::vector<double> &values) { return *std::max_element(values.begin(), values.end()); }
}  // namespace

int main(int argc, char **argv)
{
    const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const std::string missing = PipeWireRig::missing();
    if (!missing.empty()) {
        std::fprintf(stderr, "server_latency: no PipeWire to measure: %s\n", missing.c_str());
        return 1;
    }
    PipeWireRig rig;
    std::string error;
    if (!rig.start(&error)) {
        std::fprintf(stderr, "server_latency: the private PipeWire did not start: %s\n", error.c_str());
        return 1;
    }
    const char *const devices[] = {"loopback", "default"};
    const char *const names[] = {"loopback cable", "PipeWire (\"default\")"};
    std::printf("%d starts each, 8-bit stereo, 44100 frames/s; milliseconds from woStart\n\n", starts);
    std::printf("| device | start to sound, median | max | start to recorded, median | max |\n");
    std::printf("|---|---|---|---|---|\n");
    for (int d = 0; d < 2; ++d) {
        Times times;
        for (int i = 0; i < starts; ++i) {
            if (!timeOneStart(devices[d], times)) return 1;
        }
        std::printf("| %s | %.1f | %.1f | %.1f | %.1f |\n", names[d], median(times.sound), largest(times.sound),
                    median(times.recorded), largest(times.recorded));
    }
    return 0;
}
