// The interface between the wave-device layer (waveIn*/waveOut* in wave_devices.cpp) and the backends that
// move frames to and from a device: one table of function pointers per backend, listed in backends.cpp.
//
// The common layer owns everything about blocks: it validates handles, formats, header pointers, sizes and
// flags (prepared, in queue), keeps each stream's queue, loops, pause state, play position, playback rate
// and volume (both done in software), sets WHDR_DONE and maps misuse to MMSYSERR_* / WAVERR_* results.
// It calls the backend only with a live stream and arguments that passed those checks, and never while it
// holds a lock of its own, so a hook may call the stream functions at the end of this header.
//
// Every backend must: refuse in `open` a PCM format it cannot run (WAVERR_BADFORMAT) and a device it cannot
// reach (MMSYSERR_BADDEVICEID, MMSYSERR_ALLOCATED, MMSYSERR_NODRIVER, MMSYSERR_NOMEM); move frames only
// through waveStreamRender / waveStreamCapture; and stop touching a stream, its threads joined, before
// `close` returns. Hooks left null are accepted operations with the common behaviour.
#pragma once

#include "waveaudio.h"

enum class WaveDirection { In, Out };

// What a backend reports for the capability records.
struct WaveDeviceCaps {
    char name[32];  // NUL-terminated
    UINT driverVersion;
    DWORD formats;  // WAVE_FORMAT_* bits
    WORD channels;
    DWORD support;  // WAVECAPS_* bits, output side only
};

struct WaveStream;  // one open device, as the common layer keeps it

struct WaveBackend {
    const char *name;
    // Takes the device named by WAVORA_DEVICE (null when unset: the machine's default device) if this
    // backend serves it; the backend keeps the name for its later opens.
    bool (*select)(const char *deviceName);
    MMRESULT (*getCaps)(WaveDirection direction, WaveDeviceCaps *caps);
    // Opens the device for the stream's direction and format; may keep state with waveStreamSetBackendData.
    MMRESULT (*open)(WaveStream *stream);
    MMRESULT (*close)(WaveStream *stream);  // called once the queue is empty; a refusal keeps it open

    // Optional hooks, each called before the common layer acts; a nonzero result refuses the operation
    // and nothing changes. `queued` is the exception: it runs after the block joined the queue (a refusal
    // takes it out again).
    MMRESULT (*prepare)(WaveStream *stream, WAVEHDR *header);
    MMRESULT (*unprepare)(WaveStream *stream, WAVEHDR *header);
    MMRESULT (*queued)(WaveStream *stream, WAVEHDR *header);  // waveInAddBuffer / waveOutWrite
    MMRESULT (*start)(WaveStream *stream);                    // waveInStart / waveOutRestart
    MMRESULT (*stop)(WaveStream *stream);                     // waveInStop / waveOutPause
    MMRESULT (*reset)(WaveStream *stream);
    MMRESULT (*getPosition)(WaveStream *stream);
    MMRESULT (*setPitch)(WaveStream *stream, DWORD pitch);  // null: pitch is not supported
    MMRESULT (*setPlaybackRate)(WaveStream *stream, DWORD rate);
    MMRESULT (*setVolume)(WaveStream *stream, DWORD volume);
    MMRESULT (*getVolume)(WaveStream *stream);
};

// The backend the wave devices use: chosen once per process from WAVORA_DEVICE ("loopback" or an ALSA PCM
// name); unset, the sound card when the machine has one, else the loopback cable.
const WaveBackend *waveDeviceBackend();

// Makes every later open, capability query and sound use `backend` (tests only; null restores the
// choice above). Devices already open keep the backend they were opened on.
void waveDeviceUseBackend(const WaveBackend *backend);

// ---------------------------------------------------------------------------------------------------------
// Stream functions for backends. Thread-safe; call them from a device thread or from a hook.

WaveDirection waveStreamDirection(const WaveStream *stream);
const WAVEFORMATEX &waveStreamFormat(const WaveStream *stream);
void waveStreamSetBackendData(WaveStream *stream, void *data);
void *waveStreamBackendData(const WaveStream *stream);

// Output: writes `frames` frames in the stream's format to `bytes`: the queued blocks as they play (loops,
// playback rate and volume applied), silence once the queue is empty or the stream is paused. A block that
// ends is marked done once the device latency (waveStreamSetLatency, 0 unless set) has played out.
// Returns how many frames came from blocks (0 when nothing plays).
DWORD waveStreamRender(WaveStream *stream, void *bytes, DWORD frames);

// Output: how many of the frames rendered so far the device still holds unplayed; a block is marked done
// only once its last frame has left the device.
void waveStreamSetLatency(WaveStream *stream, DWORD frames);

// Input: while the stream is started, stores `frames` frames into the queued blocks, marking each full
// block done; frames with no block to take them are dropped. Returns the frames stored.
DWORD waveStreamCapture(WaveStream *stream, const void *bytes, DWORD frames);

// Output: ends every queued block at once, as if played through (its loops counted in the position).
void waveStreamFinishAll(WaveStream *stream);

// True when the stream has work for its device: output with a block to play and not paused, input
// started with a block to fill. Waits up to timeoutMs (0: no wait) for work to appear or a wake-up.
bool waveStreamWaitForWork(WaveStream *stream, int timeoutMs);
void waveStreamWake(WaveStream *stream);  // ends a waveStreamWaitForWork early
