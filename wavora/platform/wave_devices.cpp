// waveIn* and waveOut*: the checks on handles, formats and block headers, the block queue's bookkeeping,
// and the calls into the chosen backend (backend.h).
#include "wave_stream.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace {
// Wavora allocates 32-byte headers: the fields up to dwLoops are the ones the platform reads and writes.
constexpr UINT kMinHeaderSize = offsetof(WAVEHDR, lpNext);

// Guards gLiveStreams and nothing else. It is never held together with a stream's own mutex:
// closeStream releases that one before taking this one. Keep it so, and no lock order between the
// two is needed.
std::mutex gLiveMutex;
// Holds the streams whose open succeeded and whose close has not. The set does not own them:
// openDevice allocates each stream, and waveInClose or waveOutClose deletes it after closeStream
// has taken it out.
std::unordered_set<const WaveStream *> gLiveStreams;

// A handle's type says its direction.
constexpr WaveDirection directionOf(const WaveInDevice *) { return WaveDirection::In; }
constexpr WaveDirection directionOf(const WaveOutDevice *) { return WaveDirection::Out; }

// The open stream a handle names, or null for a handle that names none of its direction.
template <typename Device> WaveStream *liveStream(Device *device)
{
    WaveStream *stream = device;
    std::lock_guard<std::mutex> lock(gLiveMutex);
    if (!stream || !gLiveStreams.count(stream) || stream->direction != directionOf(device)) return nullptr;
    return stream;
}

// Accepts mono or stereo PCM of 8 or 16 bits whose derived fields agree with the rest: 16-bit
// stereo at 44100 needs a block align of 4 and 176400 bytes per second. An accepted format has a
// block align of at least 1, which queueBlock relies on when it divides by it.
bool isSupportedPcm(const WAVEFORMATEX *format)
{
    return format->wFormatTag == WAVE_FORMAT_PCM && (format->nChannels == 1 || format->nChannels == 2) &&
           (format->wBitsPerSample == 8 || format->wBitsPerSample == 16) && format->nSamplesPerSec > 0 &&
           format->nBlockAlign == format->nChannels * format->wBitsPerSample / 8 &&
           format->nAvgBytesPerSec == format->nSamplesPerSec * format->nBlockAlign;
}

// A backend leaves a hook null when it has nothing to do for that call, and this counts as
// success. The hooks run with the stream's mutex released, as does every hook call here, so state
// read before one may have changed after it.
MMRESULT callHook(MMRESULT (*hook)(WaveStream *), WaveStream *stream)
{
    return hook ? hook(stream) : MMSYSERR_NOERROR;
}

// A refusal in words, for a backend that gave no reason of its own.
std::string openFailureText(MMRESULT result)
{
    switch (result) {
    case WAVERR_BADFORMAT: return "format not supported";
    case MMSYSERR_BADDEVICEID: return "no such device";
    case MMSYSERR_ALLOCATED: return "device busy";
    case MMSYSERR_NOMEM: return "out of memory";
    default: return "no driver";
    }
}

// Fills in the stream, has the backend open it and registers it as live. Device 0 and WAVE_MAPPER
// both mean the one device of the direction, and callbacks are refused. Only a refusal by the
// backend is recorded with waveDeviceRecordOpen; the argument checks before it return without a
// record.
MMRESULT openStream(WaveStream *stream, UINT deviceId, const WAVEFORMATEX *format, DWORD openFlags)
{
    if (!format) return MMSYSERR_INVALPARAM;
    if (deviceId != WAVE_MAPPER && deviceId != 0) return MMSYSERR_BADDEVICEID;
    if (openFlags != CALLBACK_NULL) return MMSYSERR_INVALFLAG;
    if (!isSupportedPcm(format)) return WAVERR_BADFORMAT;
    stream->format = *format;
    // Only the fixed structure is copied, so the copy must not announce extra format bytes behind
    // it.
    stream->format.cbSize = 0;
    stream->deviceName = waveDeviceName(stream->direction);
    stream->backend = waveDeviceBackend(stream->direction);
    // The backend's open gets nothing but the stream, so format, deviceName and backend have to be
    // set before this call.
    MMRESULT result = stream->backend->open(stream);
    if (result != MMSYSERR_NOERROR) {
        // The backend's own text wins. Without one, WAVERR_BADFORMAT is recorded as the device
        // name followed by ": cannot open (format not supported)".
        const std::string reason = stream->openError.empty() ? "cannot open (" + openFailureText(result) + ")"
                                                             : stream->openError;
        waveDeviceRecordOpen(stream->direction, stream->deviceName + ": " + reason);
        return result;
    }
    waveDeviceRecordOpen(stream->direction, "");
    // Registration comes last, so liveStream cannot return a stream that is still opening, and
    // openDevice can delete a failed one without touching the set.
    std::lock_guard<std::mutex> lock(gLiveMutex);
    gLiveStreams.insert(stream);
    return MMSYSERR_NOERROR;
}

MMRESULT checkHeader(const WAVEHDR *header, UINT headerSize)
{
    if (!header || headerSize < kMinHeaderSize) return MMSYSERR_INVALPARAM;
    return MMSYSERR_NOERROR;
}

// Preparing a header twice succeeds without calling the backend again. The buffer length is not
// checked here; queueBlock refuses a block too short for one frame.
MMRESULT prepareHeader(WaveStream *stream, WAVEHDR *header, UINT headerSize)
{
    if (MMRESULT result = checkHeader(header, headerSize)) return result;
    if (!header->lpData) return MMSYSERR_INVALPARAM;
    if (waveHdrFlags(header) & WHDR_PREPARED) return MMSYSERR_NOERROR;
    if (stream->backend->prepare) {
        if (MMRESULT result = stream->backend->prepare(stream, header)) return result;
    }
    // Set only once the backend has agreed. The atomic OR keeps the other bits, such as the loop
    // flags that the sound player stores before it prepares its header.
    __atomic_fetch_or(&header->dwFlags, WHDR_PREPARED, __ATOMIC_RELEASE);
    return MMSYSERR_NOERROR;
}

// A header that is not prepared unprepares as a no-op, so unpreparing after a reset is always safe.
MMRESULT unprepareHeader(WaveStream *stream, WAVEHDR *header, UINT headerSize)
{
    if (MMRESULT result = checkHeader(header, headerSize)) return result;
    DWORD flags = waveHdrFlags(header);
    // The queue holds a pointer to the header, so it cannot be unprepared until the block has been
    // handed back.
    if (flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    if (!(flags & WHDR_PREPARED)) return MMSYSERR_NOERROR;
    if (stream->backend->unprepare) {
        // If the backend refuses, WHDR_PREPARED stays set and the call can be made again.
        if (MMRESULT result = stream->backend->unprepare(stream, header)) return result;
    }
    __atomic_fetch_and(&header->dwFlags, ~WHDR_PREPARED, __ATOMIC_RELEASE);
    return MMSYSERR_NOERROR;
}

// Queues a block: recording fills it once; playing repeats it dwLoops times when it carries both loop
// flags (a loop count of 0 plays it once, as does a block without both flags).
MMRESULT queueBlock(WaveStream *stream, WAVEHDR *header, UINT headerSize)
{
    if (MMRESULT result = checkHeader(header, headerSize)) return result;
    DWORD flags = waveHdrFlags(header);
    if (!(flags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    QueuedBlock block{header, header->dwBufferLength / stream->format.nBlockAlign, 1, 0, 0,
                      headerSize >= sizeof(WAVEHDR)};
    if (block.frames == 0) return MMSYSERR_INVALPARAM;
    const DWORD loopFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    if (stream->direction == WaveDirection::Out && (flags & loopFlags) == loopFlags && header->dwLoops > 0) {
        block.loopsLeft = header->dwLoops;
    }
    {
        std::lock_guard<std::mutex> lock(stream->mutex);
        __atomic_store_n(&header->dwBytesRecorded, 0, __ATOMIC_RELAXED);
        if (block.wholeHeader) __atomic_store_n(&header->reserved, 0, __ATOMIC_RELAXED);
        if (stream->failed) {
            // A device stopped for good takes no more blocks: each is handed back, done and empty, at once.
            __atomic_store_n(&header->dwFlags, (flags & ~WHDR_INQUEUE) | WHDR_DONE, __ATOMIC_RELEASE);
            stream->blockDone.notify_all();
            return MMSYSERR_NOERROR;
        }
        __atomic_store_n(&header->dwFlags, (flags & ~WHDR_DONE) | WHDR_INQUEUE, __ATOMIC_RELEASE);
        stream->queue.push_back(block);
    }
    if (stream->backend->queued) {
        if (MMRESULT result = stream->backend->queued(stream, header)) {
            std::lock_guard<std::mutex> lock(stream->mutex);
            for (auto it = stream->queue.begin(); it != stream->queue.end(); ++it) {
                if (it->header == header) {
                    stream->queue.erase(it);
                    __atomic_store_n(&header->dwFlags, flags & ~WHDR_DONE, __ATOMIC_RELEASE);
                    break;
                }
            }
            return result;
        }
    }
    waveStreamWake(stream);
    return MMSYSERR_NOERROR;
}

bool stoppedForGood(WaveStream *stream, std::string *why)
{
    if (!stream) return false;
    std::lock_guard<std::mutex> lock(stream->mutex);
    if (stream->failed && why) *why = stream->deviceName + ": " + stream->failure;
    return stream->failed;
}

// Serves both caps structures through the fields they share. The result is built in a local copy
// and then cut to capsSize, so a caller with a shorter structure gets just its leading bytes.
template <typename Caps> MMRESULT getCaps(WaveDirection direction, UINT deviceId, Caps *caps, UINT capsSize,
                                          DWORD *support)
{
    if (!caps) return MMSYSERR_INVALPARAM;
    if (deviceId != WAVE_MAPPER && deviceId != 0) return MMSYSERR_BADDEVICEID;
    WaveDeviceCaps device{};
    const std::string name = waveDeviceName(direction);
    if (MMRESULT result = waveDeviceBackend(direction)->getCaps(direction, name.c_str(), &device)) return result;
    Caps filled{};
    device.name[sizeof device.name - 1] = '\0';
    std::memcpy(filled.szPname, device.name, sizeof filled.szPname);
    filled.vDriverVersion = device.driverVersion;
    filled.dwFormats = device.formats;
    filled.wChannels = device.channels;
    if (support) *support = device.support;
    std::memcpy(caps, &filled, capsSize < sizeof filled ? capsSize : sizeof filled);
    return MMSYSERR_NOERROR;
}

// Opens a device of either direction; the handle stays null unless the open succeeds.
template <typename Device> MMRESULT openDevice(Device **device, UINT deviceId, const WAVEFORMATEX *format,
                                               DWORD openFlags)
{
    if (!device) return MMSYSERR_INVALPARAM;
    *device = nullptr;
    auto *stream = new (std::nothrow) Device;
    if (!stream) return MMSYSERR_NOMEM;
    stream->direction = directionOf(stream);
    MMRESULT result = openStream(stream, deviceId, format, openFlags);
    if (result != MMSYSERR_NOERROR) {
        delete stream;
        return result;
    }
    *device = stream;
    return MMSYSERR_NOERROR;
}

// Closes a device of either direction once no block is queued; the handle is freed only when it closes.
template <typename Device> MMRESULT closeDevice(Device *device)
{
    WaveStream *stream = liveStream(device);
    if (!stream) return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard<std::mutex> lock(stream->mutex);
        if (waveStreamBusy(*stream)) return WAVERR_STILLPLAYING;
    }
    waveStreamWake(stream);
    MMRESULT result = stream->backend->close(stream);
    if (result != MMSYSERR_NOERROR) return result;
    {
        std::lock_guard<std::mutex> lock(gLiveMutex);
        gLiveStreams.erase(stream);
    }
    delete device;
    return MMSYSERR_NOERROR;
}

// Starting: an input fills blocks from now on, an output that was paused plays again. The input counts as
// started while its backend's hook runs, so the hook sees it started; a refused start changes nothing.
MMRESULT startStream(WaveStream *stream)
{
    const bool input = stream->direction == WaveDirection::In;
    if (input) {
        std::lock_guard<std::mutex> lock(stream->mutex);
        // A start after a stop or a reset counts no gap before its first block; a start while started
        // changes nothing.
        if (!stream->started) {
            stream->framesDropped = 0;
            // Each start's instant is later than the one before, so it names the start (waveStreamCaptureSince).
            stream->startedAt =
                std::max(std::chrono::steady_clock::now(), stream->startedAt + std::chrono::nanoseconds(1));
        }
        stream->started = true;
    }
    if (MMRESULT result = callHook(stream->backend->start, stream)) {
        if (input) {
            std::lock_guard<std::mutex> lock(stream->mutex);
            stream->started = false;
        }
        return result;
    }
    if (!input) {
        std::lock_guard<std::mutex> lock(stream->mutex);
        stream->paused = false;
    }
    waveStreamWake(stream);
    return MMSYSERR_NOERROR;
}

// Stopping: an output pauses; an input hands back the block being filled, marked done with the bytes it
// holds (possibly none), so it can be unprepared at once, and blocks queued behind it stay queued for the
// next start.
MMRESULT stopStream(WaveStream *stream)
{
    if (MMRESULT result = callHook(stream->backend->stop, stream)) return result;
    std::lock_guard<std::mutex> lock(stream->mutex);
    if (stream->direction == WaveDirection::Out) {
        stream->paused = true;
        return MMSYSERR_NOERROR;
    }
    stream->started = false;
    if (!stream->queue.empty()) {
        waveMarkDone(stream->queue.front().header);
        stream->queue.pop_front();
        stream->blockDone.notify_all();
    }
    return MMSYSERR_NOERROR;
}

// Resetting stops the stream and hands back every queued block, marked done; an output's pause ends too,
// so the next block written plays, and its position starts again from 0.
MMRESULT resetStream(WaveStream *stream)
{
    if (MMRESULT result = callHook(stream->backend->reset, stream)) return result;
    const bool output = stream->direction == WaveDirection::Out;
    {
        std::lock_guard<std::mutex> lock(stream->mutex);
        waveStreamHandBackAll(*stream);
        stream->started = false;
        if (output) {
            stream->paused = false;
            stream->position = 0;
        }
    }
    if (output) waveStreamWake(stream);
    return MMSYSERR_NOERROR;
}

// Runs one operation on the stream a handle names; a handle that names no open device of its direction
// is refused.
template <typename Device> MMRESULT onStream(Device *device, MMRESULT (*operation)(WaveStream *))
{
    WaveStream *stream = liveStream(device);
    return stream ? operation(stream) : MMSYSERR_INVALHANDLE;
}

template <typename Device>
MMRESULT onHeader(Device *device, MMRESULT (*operation)(WaveStream *, WAVEHDR *, UINT), WAVEHDR *header,
                  UINT headerSize)
{
    WaveStream *stream = liveStream(device);
    return stream ? operation(stream, header, headerSize) : MMSYSERR_INVALHANDLE;
}
}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Wave input.

MMRESULT waveInOpen(HWAVEIN *device, UINT deviceId, const WAVEFORMATEX *format, DWORD_PTR, DWORD_PTR,
                    DWORD openFlags)
{
    return openDevice(device, deviceId, format, openFlags);
}

MMRESULT waveInPrepareHeader(HWAVEIN device, WAVEHDR *header, UINT headerSize)
{
    return onHeader(device, prepareHeader, header, headerSize);
}

MMRESULT waveInUnprepareHeader(HWAVEIN device, WAVEHDR *header, UINT headerSize)
{
    return onHeader(device, unprepareHeader, header, headerSize);
}

MMRESULT waveInAddBuffer(HWAVEIN device, WAVEHDR *header, UINT headerSize)
{
    return onHeader(device, queueBlock, header, headerSize);
}

MMRESULT waveInStart(HWAVEIN device) { return onStream(device, startStream); }
MMRESULT waveInStop(HWAVEIN device) { return onStream(device, stopStream); }
MMRESULT waveInReset(HWAVEIN device) { return onStream(device, resetStream); }
MMRESULT waveInClose(HWAVEIN device) { return closeDevice(device); }

MMRESULT waveInWaitForDone(HWAVEIN device, const WAVEHDR *header, DWORD timeoutMs)
{
    WaveStream *stream = liveStream(device);
    if (!stream) return MMSYSERR_INVALHANDLE;
    if (!header) return MMSYSERR_INVALPARAM;
    std::unique_lock<std::mutex> lock(stream->mutex);
    stream->blockDone.wait_for(lock, std::chrono::milliseconds(timeoutMs), [header] {
        DWORD flags = waveHdrFlags(header);
        return (flags & WHDR_DONE) != 0 || (flags & WHDR_INQUEUE) == 0;
    });
    return MMSYSERR_NOERROR;
}

MMRESULT waveInGetDevCapsA(UINT deviceId, WAVEINCAPSA *caps, UINT capsSize)
{
    return getCaps(WaveDirection::In, deviceId, caps, capsSize, nullptr);
}

bool waveInStoppedForGood(HWAVEIN device, std::string *why) { return stoppedForGood(liveStream(device), why); }

// ---------------------------------------------------------------------------------------------------------
// Wave output.

MMRESULT waveOutOpen(HWAVEOUT *device, UINT deviceId, const WAVEFORMATEX *format, DWORD_PTR, DWORD_PTR,
                     DWORD openFlags)
{
    return openDevice(device, deviceId, format, openFlags);
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR *header, UINT headerSize)
{
    return onHeader(device, prepareHeader, header, headerSize);
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR *header, UINT headerSize)
{
    return onHeader(device, unprepareHeader, header, headerSize);
}

MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR *header, UINT headerSize)
{
    return onHeader(device, queueBlock, header, headerSize);
}

MMRESULT waveOutPause(HWAVEOUT device) { return onStream(device, stopStream); }
MMRESULT waveOutRestart(HWAVEOUT device) { return onStream(device, startStream); }
MMRESULT waveOutReset(HWAVEOUT device) { return onStream(device, resetStream); }
MMRESULT waveOutClose(HWAVEOUT device) { return closeDevice(device); }

// TIME_SAMPLES, TIME_BYTES and TIME_MS are served; any other request is answered in bytes.
MMRESULT waveOutGetPosition(HWAVEOUT device, MMTIME *time, UINT timeSize)
{
    WaveStream *stream = liveStream(device);
    if (!stream) return MMSYSERR_INVALHANDLE;
    if (!time || timeSize < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
    if (MMRESULT result = callHook(stream->backend->getPosition, stream)) return result;
    DWORD frames;
    {
        // Frames still in the device's buffer have not been heard yet.
        std::lock_guard<std::mutex> lock(stream->mutex);
        frames = stream->position > stream->latency ? stream->position - stream->latency : 0;
    }
    switch (time->wType) {
    case TIME_SAMPLES: time->u.sample = frames; break;
    case TIME_MS: time->u.ms = DWORD(std::uint64_t(frames) * 1000 / stream->format.nSamplesPerSec); break;
    default:
        time->wType = TIME_BYTES;
        time->u.cb = frames * stream->format.nBlockAlign;
        break;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetDevCapsA(UINT deviceId, WAVEOUTCAPSA *caps, UINT capsSize)
{
    DWORD support = 0;
    MMRESULT result = getCaps(WaveDirection::Out, deviceId, caps, capsSize, &support);
    // Input caps have no such field, so getCaps returns it separately. It is written only when the
    // caller's structure is large enough to hold it.
    if (result == MMSYSERR_NOERROR && capsSize >= sizeof(WAVEOUTCAPSA)) caps->dwSupport = support;
    return result;
}

bool waveOutStoppedForGood(HWAVEOUT device, std::string *why) { return stoppedForGood(liveStream(device), why); }

MMRESULT waveOutSetPitch(HWAVEOUT device, DWORD pitch)
{
    WaveStream *stream = liveStream(device);
    if (!stream) return MMSYSERR_INVALHANDLE;
    return stream->backend->setPitch ? stream->backend->setPitch(stream, pitch) : MMSYSERR_NOTSUPPORTED;
}

// Playback rate and volume are done in software here, for every backend; a backend hook may refuse them.
MMRESULT waveOutSetPlaybackRate(HWAVEOUT device, DWORD rate)
{
    WaveStream *stream = liveStream(device);
    if (!stream) return MMSYSERR_INVALHANDLE;
    if (stream->backend->setPlaybackRate) {
        if (MMRESULT result = stream->backend->setPlaybackRate(stream, rate)) return result;
    }
    std::lock_guard<std::mutex> lock(stream->mutex);
    stream->playbackRate = rate;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume)
{
    WaveStream *stream = liveStream(device);
    if (!stream) return MMSYSERR_INVALHANDLE;
    if (stream->backend->setVolume) {
        if (MMRESULT result = stream->backend->setVolume(stream, volume)) return result;
    }
    waveSetOutputVolume(volume);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetVolume(HWAVEOUT device, DWORD *volume)
{
    WaveStream *stream = liveStream(device);
    if (!stream) return MMSYSERR_INVALHANDLE;
    if (!volume) return MMSYSERR_INVALPARAM;
    if (MMRESULT result = callHook(stream->backend->getVolume, stream)) return result;
    *volume = waveOutputVolume();
    return MMSYSERR_NOERROR;
}
