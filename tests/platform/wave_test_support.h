// Helpers shared by the platform tests: PCM formats and blocks with their headers.
#pragma once

#include "platform/waveaudio.h"

#include <vector>

inline WAVEFORMATEX pcmFormat(int channels, int rate, int bits)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = WORD(channels);
    format.nSamplesPerSec = DWORD(rate);
    format.nBlockAlign = WORD(channels * bits / 8);
    format.nAvgBytesPerSec = DWORD(rate) * format.nBlockAlign;
    format.wBitsPerSample = WORD(bits);
    return format;
}

// A block of bytes and the header that describes it.
struct Block {
    std::vector<BYTE> bytes;
    WAVEHDR header{};

    explicit Block(std::size_t size, BYTE fill = 0) : bytes(size, fill)
    {
        header.lpData = reinterpret_cast<char *>(bytes.data());
        header.dwBufferLength = DWORD(size);
    }
    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;

    DWORD flags() const { return waveHdrFlags(&header); }
    bool done() const { return flags() & WHDR_DONE; }
    void loop(DWORD times)
    {
        header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
        header.dwLoops = times;
    }
};
