// The frame counter the acquisition benchmarks play on the loopback cable: every frame carries the next
// count of 65536, its low byte on the left (a full-scale sawtooth every 256 frames) and its high byte on
// the right (a slow ramp), 8-bit stereo at 44100 frames per second, so a recording shows any frame lost or
// repeated.
#pragma once

#include "Wavora.h"

#include <cstddef>
#include <vector>

namespace framecounter {

constexpr int kFrames = 65536;

// The count a recorded frame carries.
inline int countOf(short left, short right) { return (left + 128) | ((right + 128) << 8); }

// Opens the output and plays the counter looped; returns nonzero when either fails.
inline int play(int *task)
{
    std::vector<short> low(kFrames), high(kFrames);
    for (int i = 0; i < kFrames; i++) {
        low[static_cast<std::size_t>(i)] = static_cast<short>((i & 0xFF) - 128);
        high[static_cast<std::size_t>(i)] = static_cast<short>((i >> 8) - 128);
    }
    return woOpen(2, 44100, 8) != 0 || woStart(kFrames, -1, low.data(), high.data(), task) != 0;
}

}  // namespace framecounter
