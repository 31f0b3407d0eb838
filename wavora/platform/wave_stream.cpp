// The stream functions backends call: frames played out of and recorded into the queued blocks, and the
// wait for work that device threads sleep in.
#include "wave_stream.h"

#include "pcm_frames.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

namespace {
// Moves PCM frames between device threads and the queued blocks of a stream, mostly under its
// mutex. For output, rendering copies from the front block, a block taken in full moves to
// `finishing`, and it is marked done once the latency says its last frame was played. For input,
// capturing fills the front block and marks it done as soon as it is full. Device threads sleep on
// `workChanged` until there is work, a start or a wake, while `blockDone` announces blocks handed
// back.
std::atomic<DWORD> gOutputVolume{0xFFFFFFFFu};

// Reads guarded fields, so the caller holds the stream's mutex. A paused output counts as having
// no work even with blocks queued.
bool hasWork(const WaveStream &stream)
{
    if (stream.queue.empty()) return false;
    return stream.direction == WaveDirection::Out ? !stream.paused : stream.started;
}

// Scales the samples of `frames` frames by the volume word (0xFFFF per channel is unity gain).
void applyVolume(BYTE *bytes, DWORD frames, const WAVEFORMATEX &format, DWORD volume)
{
    const int bits = format.wBitsPerSample;
    const int channels = format.nChannels;
    const long gain[2] = {long(volume & 0xFFFF), long(volume >> 16)};
    for (DWORD i = 0; i < frames * DWORD(channels); ++i) {
        long level = pcmLevel(bytes, bits, i);
        // Volume 0x8000 turns a level of 1000 into 1000 * 32768 / 65535 = 500.
        pcmStoreLevel(bytes, bits, i, int(level * gain[i % channels] / 0xFFFF));
    }
}

// Copies bytes out of a block that is playing. The program may rewrite a playing block (waveBlockStore), so
// the bytes are read one by one as relaxed atomics: a frame may mix old and new samples, never tear a byte.
void copyFromBlock(BYTE *to, const BYTE *from, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) to[i] = __atomic_load_n(from + i, __ATOMIC_RELAXED);
}

// Moves a block past its end: starts its next loop, or leaves the queue for the blocks still sounding.
void endPlays(WaveStream &stream)
{
    QueuedBlock &block = stream.queue.front();
    // A fast playback rate can step over several loops at once, and the overshoot carries into the
    // next: with 100 frames, frame 250 becomes 50 and uses up two loops.
    while (block.frame >= block.frames) {
        block.frame -= block.frames;
        if (--block.loopsLeft == 0) {
            // `block` refers to the queue's front, so its header must be saved before the pop.
            stream.finishing.emplace_back(block.header, stream.rendered);
            stream.queue.pop_front();
            return;
        }
    }
}

// Marks done the blocks whose last frame the device has played.
void finishPlayed(WaveStream &stream)
{
    // The clamp keeps the unsigned subtraction from wrapping: 300 rendered with a latency of 500
    // gives 0. With 1000 rendered and a latency of 200, a block that ended at 700 is done and one
    // that ended at 900 waits.
    const std::uint64_t played = stream.rendered - std::min<std::uint64_t>(stream.latency, stream.rendered);
    while (!stream.finishing.empty() && stream.finishing.front().second <= played) {
        waveMarkDone(stream.finishing.front().first);
        stream.finishing.pop_front();
    }
}
}  // namespace

bool waveStreamBusy(const WaveStream &stream) { return !stream.queue.empty() || !stream.finishing.empty(); }

// Takes no lock itself although it empties guarded queues, so call it with the mutex held.
// Sounding blocks go first because they were taken before the queued ones.
void waveStreamHandBackAll(WaveStream &stream)
{
    for (auto &sounding : stream.finishing) waveMarkDone(sounding.first);
    stream.finishing.clear();
    for (QueuedBlock &block : stream.queue) waveMarkDone(block.header);
    stream.queue.clear();
    stream.blockDone.notify_all();
}

DWORD waveOutputVolume() { return gOutputVolume.load(); }
void waveSetOutputVolume(DWORD volume) { gOutputVolume.store(volume); }

void waveMarkDone(WAVEHDR *header)
{
    // The load and store are separate steps, not one atomic update. Other flags survive: 0x12
    // becomes 0x03. Don't touch the header afterwards, since the program may release it once it
    // sees WHDR_DONE.
    DWORD flags = __atomic_load_n(&header->dwFlags, __ATOMIC_RELAXED);
    __atomic_store_n(&header->dwFlags, (flags & ~WHDR_INQUEUE) | WHDR_DONE, __ATOMIC_RELEASE);
}

// These accessors take no lock because their fields lie outside what the mutex guards.
WaveDirection waveStreamDirection(const WaveStream *stream) { return stream->direction; }
const WAVEFORMATEX &waveStreamFormat(const WaveStream *stream) { return stream->format; }
const char *waveStreamDeviceName(const WaveStream *stream) { return stream->deviceName.c_str(); }
void waveStreamSetOpenError(WaveStream *stream, const std::string &reason) { stream->openError = reason; }
void waveStreamSetBackendData(WaveStream *stream, void *data) { stream->backendData = data; }
void *waveStreamBackendData(const WaveStream *stream) { return stream->backendData; }

// Always fills `frames` frames, with silence after the last one taken from a block, and returns
// how many came from blocks.
DWORD waveStreamRender(WaveStream *stream, void *bytes, DWORD frames)
{
    BYTE *out = static_cast<BYTE *>(bytes);
    const DWORD align = stream->format.nBlockAlign;
    DWORD produced = 0;
    {
        std::lock_guard<std::mutex> lock(stream->mutex);
        const DWORD rate = stream->playbackRate;
        while (produced < frames && hasWork(*stream)) {
            QueuedBlock &block = stream->queue.front();
            const BYTE *data = reinterpret_cast<const BYTE *>(block.header->lpData);
            if (rate == 0x10000) {
                // One call can span blocks without a gap: asked for 480 with 300 left in the front
                // block, it takes 300 and then 180 from the next.
                DWORD count = std::min(frames - produced, block.frames - block.frame);
                copyFromBlock(out + std::size_t(produced) * align, data + std::size_t(block.frame) * align,
                              std::size_t(count) * align);
                produced += count;
                stream->rendered += count;
                block.frame += count;
                stream->position += count;
            } else {
                // Simple resampling: each output frame repeats or skips source frames by the rate.
                copyFromBlock(out + std::size_t(produced) * align, data + std::size_t(block.frame) * align, align);
                ++produced;
                ++stream->rendered;
                // At rate 0x18000 (1.5) the first output frame advances one source frame and
                // leaves phase 0x8000, and the second advances two and leaves 0. `rendered` counts
                // output frames, `position` source frames.
                DWORD advance = block.phase + rate;
                block.phase = advance & 0xFFFF;
                block.frame += advance >> 16;
                stream->position += advance >> 16;
                // Rate 0 never advances the block, so one frame is output and the rest of the
                // buffer is silence.
                if (rate == 0) break;
            }
            // Keeps `block.frame` below `block.frames` for the next pass, where their difference
            // is unsigned.
            endPlays(*stream);
        }
        finishPlayed(*stream);
    }
    if (waveOutputVolume() != 0xFFFFFFFFu) applyVolume(out, produced, stream->format, waveOutputVolume());
    pcmFillSilence(out + std::size_t(produced) * align, frames - produced, stream->format);
    return produced;
}

// `rendered` stops growing once the queue is empty, so a falling latency is what lets the last
// sounding blocks be marked done.
void waveStreamSetLatency(WaveStream *stream, DWORD frames)
{
    std::lock_guard<std::mutex> lock(stream->mutex);
    stream->latency = frames;
    finishPlayed(*stream);
}

namespace {
// waveStreamCapture with the stream's lock held.
DWORD captureLocked(WaveStream *stream, const void *bytes, DWORD frames)
{
    const BYTE *in = static_cast<const BYTE *>(bytes);
    const DWORD align = stream->format.nBlockAlign;
    DWORD stored = 0;
    bool anyDone = false;
    while (stored < frames && hasWork(*stream)) {
        QueuedBlock &block = stream->queue.front();
        if (block.frame == 0) {
            // The block's first frame: the frames dropped since the previous block belong before it.
            if (block.wholeHeader)
                __atomic_store_n(&block.header->reserved, DWORD_PTR(stream->framesDropped), __ATOMIC_RELEASE);
            // Cleared even when the header has no room for the count, so the gap is not charged to
            // a later block.
            stream->framesDropped = 0;
        }
        DWORD count = std::min(frames - stored, block.frames - block.frame);
        std::memcpy(block.header->lpData + std::size_t(block.frame) * align, in + std::size_t(stored) * align,
                    std::size_t(count) * align);
        stored += count;
        block.frame += count;
        // Stored after the copy with release order, so a reader polling a partly filled block
        // finds the bytes the count covers.
        __atomic_store_n(&block.header->dwBytesRecorded, block.frame * align, __ATOMIC_RELEASE);
        if (block.frame == block.frames) {
            waveMarkDone(block.header);
            stream->queue.pop_front();
            anyDone = true;
        }
    }
    // If 480 frames arrive and 300 fit, 180 are added for the next block to report. Frames
    // arriving while stopped are not a gap.
    if (stream->started && stored < frames) stream->framesDropped += frames - stored;
    if (anyDone) stream->blockDone.notify_all();
    return stored;
}
}  // namespace

DWORD waveStreamCapture(WaveStream *stream, const void *bytes, DWORD frames)
{
    std::lock_guard<std::mutex> lock(stream->mutex);
    return captureLocked(stream, bytes, frames);
}

// Refuses frames captured under an earlier start, using the time from waveStreamStartedSince. True
// means the start still holds, not that every frame was stored.
bool waveStreamCaptureSince(WaveStream *stream, std::chrono::steady_clock::time_point since, const void *bytes,
                            DWORD frames)
{
    std::lock_guard<std::mutex> lock(stream->mutex);
    if (!stream->started || stream->startedAt != since) return false;
    captureLocked(stream, bytes, frames);
    return true;
}

void waveStreamFinishAll(WaveStream *stream)
{
    std::lock_guard<std::mutex> lock(stream->mutex);
    for (QueuedBlock &block : stream->queue) {
        if (stream->direction == WaveDirection::Out) {
            // Counts the unplayed rest as played: at frame 400 of 1000 with 3 plays left, it adds
            // 600 + 2000.
            stream->position += (block.frames - block.frame) + (block.loopsLeft - 1) * block.frames;
        } else {
            __atomic_store_n(&block.header->dwBytesRecorded, block.frame * stream->format.nBlockAlign,
                             __ATOMIC_RELEASE);
        }
        waveMarkDone(block.header);
    }
    stream->queue.clear();
    for (auto &sounding : stream->finishing) waveMarkDone(sounding.first);
    stream->finishing.clear();
    stream->blockDone.notify_all();
}

void waveStreamFail(WaveStream *stream, const std::string &reason)
{
    {
        std::lock_guard<std::mutex> lock(stream->mutex);
        if (stream->failed) return;
        stream->failed = true;
        stream->failure = reason.empty() ? "stopped" : reason;
        stream->latency = 0;
        for (QueuedBlock &block : stream->queue) {
            if (stream->direction == WaveDirection::In)
                __atomic_store_n(&block.header->dwBytesRecorded, block.frame * stream->format.nBlockAlign,
                                 __ATOMIC_RELEASE);
        }
        waveStreamHandBackAll(*stream);
    }
    waveStreamWake(stream);
}

// A timeout of 0 or less only polls. False can mean either a timeout or a wake.
bool waveStreamWaitForWork(WaveStream *stream, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(stream->mutex);
    if (timeoutMs > 0 && !hasWork(*stream)) {
        // Comparing with the count at entry lets one wake release every waiter, but a wake that
        // came before the call is not remembered.
        unsigned wakeCount = stream->wakeCount;
        stream->workChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return hasWork(*stream) || stream->wakeCount != wakeCount; });
    }
    return hasWork(*stream);
}

// Unlike waveStreamWaitForWork, this returns true for a started stream even with no block queued.
bool waveStreamWaitForStart(WaveStream *stream, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(stream->mutex);
    if (timeoutMs > 0 && !stream->started) {
        unsigned wakeCount = stream->wakeCount;
        stream->workChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return stream->started || stream->wakeCount != wakeCount; });
    }
    return stream->started;
}

// Reads the time and the flag under one lock so they match. `since` is written even when the
// result is false.
bool waveStreamStartedSince(WaveStream *stream, std::chrono::steady_clock::time_point *since)
{
    std::lock_guard<std::mutex> lock(stream->mutex);
    *since = stream->startedAt;
    return stream->started;
}

void waveStreamWake(WaveStream *stream)
{
    {
        std::lock_guard<std::mutex> lock(stream->mutex);
        // Changed under the lock so a waiter cannot miss it between testing its condition and
        // going to sleep.
        ++stream->wakeCount;
    }
    stream->workChanged.notify_all();
}
