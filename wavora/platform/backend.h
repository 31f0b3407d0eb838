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
// through waveStreamRender / waveStreamCapture / waveStreamCaptureSince; and stop touching a stream, its
// threads joined, before `close` returns. Hooks left null are accepted operations with the common behaviour.
#pragma once

#include "waveaudio.h"

#include <chrono>
#include <string>
#include <vector>

enum class WaveDirection { In, Out };

// One device a backend offers: the name that chooses it and a line a person reads.
struct WaveDeviceEntry {
    std::string name;
    std::string description;
};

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
    // True when this backend serves the named device.
    bool (*serves)(const char *deviceName);
    MMRESULT (*getCaps)(WaveDirection direction, const char *deviceName, WaveDeviceCaps *caps);
    // Appends the devices of a direction this backend can reach, in the order a person should see them.
    void (*list)(WaveDirection direction, std::vector<WaveDeviceEntry> &devices);
    // Opens the device waveStreamDeviceName names, for the stream's direction and format; may keep state
    // with waveStreamSetBackendData. A refusal may say why with waveStreamSetOpenError.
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

// The device name "loopback" chooses the loopback cable; every other name is an ALSA PCM.
constexpr const char *kLoopbackDeviceName = "loopback";

// The device a direction's next open uses: the one chosen with waveDeviceChoose, else WAVORA_DEVICE,
// else "default" when it opens (a sound card, or a sound server behind it), else the loopback cable. The
// variable and the machine are read once per process.
std::string waveDeviceName(WaveDirection direction);
// Chooses the device of a direction's later opens and capability queries; null or "" goes back to the
// choice above. Devices already open keep theirs. The direction's last open failure is forgotten.
void waveDeviceChoose(WaveDirection direction, const char *deviceName);
// The backend serving a direction's device.
const WaveBackend *waveDeviceBackend(WaveDirection direction);
// Every device of a direction: the loopback cable, then those of the other backends.
std::vector<WaveDeviceEntry> waveDeviceList(WaveDirection direction);

// Why the last open of a direction failed ("hw:9,0: cannot open (No such file or directory)"), or ""
// when it succeeded or none was made.
std::string waveDeviceOpenError(WaveDirection direction);

// Makes every later open, capability query and sound use `backend` (tests only; null restores the
// choice above). Devices already open keep the backend they were opened on.
void waveDeviceUseBackend(const WaveBackend *backend);

// ---------------------------------------------------------------------------------------------------------
// Stream functions for backends. Thread-safe; call them from a device thread or from a hook.

WaveDirection waveStreamDirection(const WaveStream *stream);
const WAVEFORMATEX &waveStreamFormat(const WaveStream *stream);
// The device the stream opens or opened.
const char *waveStreamDeviceName(const WaveStream *stream);
// Called by `open` before a refusal: what went wrong, after the device's name ("cannot open (No such
// file or directory)").
void waveStreamSetOpenError(WaveStream *stream, const std::string &reason);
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
// block done; frames with no block to take them are dropped, and counted into the next block's header
// (waveHdrFramesDroppedBefore). Returns the frames stored.
DWORD waveStreamCapture(WaveStream *stream, const void *bytes, DWORD frames);

// Output: ends every queued block at once, as if played through (its loops counted in the position).
void waveStreamFinishAll(WaveStream *stream);

// For a device thread whose device has stopped for good (unplugged, its server gone): the stream is
// failed with `reason`, what went wrong after the device's name ("stopped (Input/output error)"; "" says
// "stopped"). Every queued block is handed back done at once (input blocks with the frames they hold,
// output positions left where they were), and so is every block queued later; the thread then has no more
// work and may end. Only the first call counts. The device is tried again at the next open.
void waveStreamFail(WaveStream *stream, const std::string &reason);

// True when the stream has work for its device: output with a block to play and not paused, input
// started with a block to fill. Waits up to timeoutMs (0: no wait) for work to appear or a wake-up.
bool waveStreamWaitForWork(WaveStream *stream, int timeoutMs);
// Input: true while the stream is started, and then in `since` the instant of the start (a start while
// started keeps the first one's). A device that hears sound before it reaches it should drop it.
bool waveStreamStartedSince(WaveStream *stream, std::chrono::steady_clock::time_point *since);
// Input: waveStreamCapture of frames heard for the start made at `since` (waveStreamStartedSince), done
// only while that start lasts. Once it has ended, by a stop, a reset or a new start, nothing is stored
// and false is returned: a device that hears for a start between the two calls must not hand what it
// heard to the next recording, whose first block would then open with frames from before its start.
bool waveStreamCaptureSince(WaveStream *stream, std::chrono::steady_clock::time_point since, const void *bytes,
                            DWORD frames);
// Input: true while the stream is started, with or without a block to fill; waits as waveStreamWaitForWork
// does. A device that goes on capturing while no block is queued lets the dropped frames be counted.
bool waveStreamWaitForStart(WaveStream *stream, int timeoutMs);
void waveStreamWake(WaveStream *stream);  // ends a waveStreamWaitForWork early
