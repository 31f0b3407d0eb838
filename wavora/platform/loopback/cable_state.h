// The loopback cable's state: the taps of the streams joined to it, each output's ring of played levels,
// and the clock thread's bookkeeping.
#pragma once

#include "../backend.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace loopback {

using Clock = std::chrono::steady_clock;
constexpr std::int64_t kRingFrames = 32768;  // output history kept for the inputs
constexpr std::int64_t kChunkFrames = 4096;  // frames moved per step

struct OutputTap {
    WaveStream *stream;
    std::int64_t first;  // first frame played on the cable
    std::int64_t next;   // next frame to play
    std::vector<int> ring = std::vector<int>(2 * kRingFrames);
    std::vector<BYTE> bytes = std::vector<BYTE>(kChunkFrames * 4);
};

struct InputTap {
    WaveStream *stream;
    std::int64_t next;  // next frame to record
    std::vector<BYTE> bytes = std::vector<BYTE>(kChunkFrames * 4);
};

struct Cable {
    std::mutex mutex;  // guards the taps and the clock state
    std::condition_variable stopRequested;
    bool stopping = false;
    bool running = false;
    Clock::time_point origin;
    std::vector<std::unique_ptr<OutputTap>> outputs;
    std::vector<std::unique_ptr<InputTap>> inputs;
    std::thread clock;
};

}  // namespace loopback
