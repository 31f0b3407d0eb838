// A wave device as the common layer keeps it: format, backend, block queue, pause and position. Shared by
// the wave API (wave_devices.cpp) and the stream functions backends call (wave_stream.cpp).
#pragma once

#include "backend.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

struct QueuedBlock {
    WAVEHDR *header;
    DWORD frames;     // whole frames the block holds
    DWORD loopsLeft;  // plays still to come, this one included
    DWORD frame;      // next frame to play or fill
    DWORD phase;      // fraction of a frame (16 bits) carried by a playback rate other than 1
    bool wholeHeader = false;  // input: the header has room for the frames dropped before it
};

struct WaveStream {
    WaveDirection direction;
    WAVEFORMATEX format;
    const WaveBackend *backend;
    std::string deviceName;
    std::string openError;  // set by a backend refusing the open
    void *backendData = nullptr;

    std::mutex mutex;  // guards everything below
    std::condition_variable workChanged;
    std::condition_variable blockDone;  // input: a block was marked done or handed back
    unsigned wakeCount = 0;
    std::deque<QueuedBlock> queue;
    bool started = false;  // input: filling blocks
    std::chrono::steady_clock::time_point startedAt;  // input: when the present start came
    DWORD framesDropped = 0;  // input: frames the started device had no block for since the last block
    bool paused = false;   // output: held by waveOutPause
    DWORD position = 0;    // output: frames played since open or reset
    // Output blocks taken in full but still in the device's buffer, each with the render count at its end.
    std::deque<std::pair<WAVEHDR *, std::uint64_t>> finishing;
    std::uint64_t rendered = 0;  // frames taken from blocks since open
    DWORD latency = 0;           // frames rendered but not yet heard
    DWORD playbackRate = 0x10000;
    // Set once by waveStreamFail: the device has stopped for good, and why ("stopped (...)").
    bool failed = false;
    std::string failure;
};

// Input devices and output devices are streams of one direction; the handles point at them.
struct WaveInDevice : WaveStream {};
struct WaveOutDevice : WaveStream {};

// The output volume word of the process (left low 16 bits, right high), applied while blocks play.
DWORD waveOutputVolume();
void waveSetOutputVolume(DWORD volume);

// True while blocks are queued or an output block is still sounding.
bool waveStreamBusy(const WaveStream &stream);
// Hands back every queued or sounding block, marked done.
void waveStreamHandBackAll(WaveStream &stream);

// Sets WHDR_DONE and clears WHDR_INQUEUE with release order, after the block's bytes and count are final.
void waveMarkDone(WAVEHDR *header);

// Keeps the outcome of a direction's open for waveDeviceOpenError: "" after a success.
void waveDeviceRecordOpen(WaveDirection direction, const std::string &error);
