// Recorded bytes with a known pattern, for tests that save them: each save can carry its own pattern, and a
// loaded file tells whether it holds one whole pattern.
#pragma once

#include "wavora_state.h"

#include <cstddef>
#include <vector>

// 16-bit stereo at 44100 frames per second, the format the saved patterns are labelled with.
constexpr int kPatternChannels = 2;
constexpr int kPatternRate = 44100;
constexpr int kPatternBits = 16;
constexpr std::size_t kPatternFrameBytes = 4;

// Opens the input, if it is closed, and makes its last block `bytes` bytes of the pattern numbered `seed`:
// byte i holds (seed + i) mod 256. Returns false when the raw block could not be sized.
inline bool holdRecordedPattern(unsigned seed, std::size_t bytes)
{
    if (!gbWaveInOpened && wiOpen(kPatternChannels, kPatternRate, kPatternBits) != 0)
        return false;
    if (wavoraResizeBlock(bytes, &ghWaveInRawData, &glpRawDataInBuffer) != 0)
        return false;
    for (std::size_t i = 0; i < bytes; ++i)
        glpRawDataInBuffer[i] = (unsigned char)(seed + i);
    gdwBytesRecorded = DWORD(bytes);
    return true;
}

// True when the bytes are one whole pattern of the given length, whichever its seed.
inline bool isWholePattern(const unsigned char *bytes, std::size_t count, std::size_t expected)
{
    if (count != expected || count == 0)
        return false;
    for (std::size_t i = 0; i < count; ++i)
        if (bytes[i] != (unsigned char)(bytes[0] + i))
            return false;
    return true;
}
