// PCM samples read and written as 16-bit levels, the scale that format conversion, gain and mixing share:
// an 8-bit sample b is the level (b - 128) * 256, so converting 8 -> 16 -> 8 bits gives the same byte.
#pragma once

#include "waveaudio.h"

#include <cstring>

inline int pcmLevel(const BYTE *samples, int bits, DWORD index)
{
    if (bits == 8) return (int(samples[index]) - 128) * 256;
    return int(std::int16_t(WORD(samples[2 * index]) | WORD(samples[2 * index + 1] << 8)));
}

inline void pcmStoreLevel(BYTE *samples, int bits, DWORD index, int level)
{
    if (level > 32767) level = 32767;
    if (level < -32768) level = -32768;
    if (bits == 8) {
        samples[index] = BYTE((level >> 8) + 128);
    } else {
        samples[2 * index] = BYTE(level & 0xFF);
        samples[2 * index + 1] = BYTE((level >> 8) & 0xFF);
    }
}

inline void pcmFillSilence(void *bytes, DWORD frames, const WAVEFORMATEX &format)
{
    std::memset(bytes, format.wBitsPerSample == 8 ? 128 : 0, std::size_t(frames) * format.nBlockAlign);
}
