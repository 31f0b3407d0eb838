// Helpers shared by the platform tests: PCM formats, blocks with their headers, WAV file bytes.
#pragma once

#include "platform/waveaudio.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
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

inline void put32(std::vector<BYTE> &out, DWORD value)
{
    for (int i = 0; i < 4; ++i) out.push_back(BYTE(value >> (8 * i)));
}
inline void put16(std::vector<BYTE> &out, WORD value)
{
    out.push_back(BYTE(value));
    out.push_back(BYTE(value >> 8));
}
inline void putId(std::vector<BYTE> &out, const char *id) { out.insert(out.end(), id, id + 4); }

// A WAV file's bytes; dataSize overrides the size the data chunk declares.
inline std::vector<BYTE> wavBytes(const WAVEFORMATEX &format, const std::vector<BYTE> &data, DWORD dataSize = 0)
{
    std::vector<BYTE> out;
    putId(out, "RIFF");
    put32(out, 0);  // set below
    putId(out, "WAVE");
    putId(out, "LIST");  // a chunk the player skips
    put32(out, 4);
    putId(out, "INFO");
    putId(out, "fmt ");
    put32(out, 16);
    put16(out, format.wFormatTag);
    put16(out, format.nChannels);
    put32(out, format.nSamplesPerSec);
    put32(out, format.nAvgBytesPerSec);
    put16(out, format.nBlockAlign);
    put16(out, format.wBitsPerSample);
    putId(out, "data");
    put32(out, dataSize ? dataSize : DWORD(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    const DWORD riffSize = DWORD(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = BYTE(riffSize >> (8 * i));
    return out;
}

// Polls `condition` every millisecond for up to `limit`; false when it never held.
inline bool waitUntil(const std::function<bool()> &condition,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(10000))
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A fresh directory of this process's own under /tmp.
inline std::string makeTempDir(const char *prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}
