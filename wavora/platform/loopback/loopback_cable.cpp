// The loopback cable's clock thread. Every few milliseconds it plays each output up to the present instant
// into a ring of 16-bit levels, then records each input up to the same instant from those rings: input
// frame j of rate Ri hears output frame floor(j * Ro / Ri), so with equal formats the input receives the
// played bytes unchanged, at the instant they play. Several outputs are mixed, with clipping. An input
// hears only what sounds from the instant it is started on, however late the clock's tick comes.
#include "loopback_cable.h"

#include "cable_state.h"
#include "../pcm_frames.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <new>

namespace loopback {
namespace {
constexpr auto kTick = std::chrono::milliseconds(10);

// Never destroyed: a program may exit with devices open and the clock still running.
Cable &gCable = *new Cable;
std::mutex gLifecycle;  // serialises joining and leaving, so the clock thread starts and stops once each

// Frames of `rate` elapsed after `ns` nanoseconds of cable time.
std::int64_t framesAt(std::int64_t ns, DWORD rate) { return std::int64_t(__int128(ns) * rate / 1000000000); }

std::int64_t cableNanoseconds(const Cable &cable)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - cable.origin).count();
}

void playOutput(OutputTap &tap, std::int64_t target)
{
    const WAVEFORMATEX &format = waveStreamFormat(tap.stream);
    const int bits = format.wBitsPerSample;
    const bool stereo = format.nChannels == 2;
    while (tap.next < target) {
        DWORD count = DWORD(std::min(target - tap.next, kChunkFrames));
        waveStreamRender(tap.stream, tap.bytes.data(), count);
        for (DWORD i = 0; i < count; ++i) {
            std::size_t slot = std::size_t((tap.next + i) % kRingFrames) * 2;
            tap.ring[slot] = pcmLevel(tap.bytes.data(), bits, stereo ? 2 * i : i);
            tap.ring[slot + 1] = pcmLevel(tap.bytes.data(), bits, stereo ? 2 * i + 1 : i);
        }
        tap.next += count;
    }
}

void recordInput(Cable &cable, InputTap &tap, std::int64_t target)
{
    const WAVEFORMATEX &format = waveStreamFormat(tap.stream);
    const int bits = format.wBitsPerSample;
    const DWORD inRate = format.nSamplesPerSec;
    // Input frame j hears output frame floor(j * Ro / Ri): stop short of frames whose output frame has
    // not been played yet (rates that differ round the instants differently).
    for (const auto &output : cable.outputs) {
        const std::int64_t outRate = waveStreamFormat(output->stream).nSamplesPerSec;
        target = std::min(target, std::int64_t((__int128(output->next) * inRate + outRate - 1) / outRate));
    }
    // A tick runs up to a few milliseconds after the instants it plays (much more on a loaded machine, or
    // when a start comes while it runs): what sounded before the start is not heard.
    Clock::time_point since;
    if (!waveStreamStartedSince(tap.stream, &since)) {
        tap.next = std::max(tap.next, target);
        return;
    }
    const std::int64_t startFrame =
        framesAt(std::chrono::duration_cast<std::chrono::nanoseconds>(since - cable.origin).count(), inRate);
    tap.next = std::max(tap.next, std::min(startFrame, target));
    while (tap.next < target) {
        DWORD count = DWORD(std::min(target - tap.next, kChunkFrames));
        for (DWORD i = 0; i < count; ++i) {
            int left = 0, right = 0;
            for (const auto &output : cable.outputs) {
                DWORD outRate = waveStreamFormat(output->stream).nSamplesPerSec;
                std::int64_t source = std::int64_t(__int128(tap.next + i) * outRate / inRate);
                if (source < output->first || source >= output->next || source < output->next - kRingFrames) {
                    continue;
                }
                std::size_t slot = std::size_t(source % kRingFrames) * 2;
                left += output->ring[slot];
                right += output->ring[slot + 1];
            }
            if (format.nChannels == 2) {
                pcmStoreLevel(tap.bytes.data(), bits, 2 * i, left);
                pcmStoreLevel(tap.bytes.data(), bits, 2 * i + 1, right);
            } else {
                pcmStoreLevel(tap.bytes.data(), bits, i, (left + right) / 2);
            }
        }
        // The input may be reset and started again while this tick hears for it: what it heard then
        // belongs to the start that ended, and the new one hears from its own start frame on.
        if (!waveStreamCaptureSince(tap.stream, since, tap.bytes.data(), count)) {
            tap.next = target;
            return;
        }
        tap.next += count;
    }
}

void runClock(Cable &cable)
{
    std::unique_lock<std::mutex> lock(cable.mutex);
    Clock::time_point wake = Clock::now();
    while (!cable.stopping) {
        std::int64_t ns = cableNanoseconds(cable);
        for (auto &output : cable.outputs) {
            playOutput(*output, framesAt(ns, waveStreamFormat(output->stream).nSamplesPerSec));
        }
        for (auto &input : cable.inputs) {
            recordInput(cable, *input, framesAt(ns, waveStreamFormat(input->stream).nSamplesPerSec));
        }
        wake = std::max(wake + kTick, Clock::now());
        cable.stopRequested.wait_until(lock, wake, [&] { return cable.stopping; });
    }
}

template <typename Tap> void removeTap(std::vector<std::unique_ptr<Tap>> &taps, const WaveStream *stream)
{
    taps.erase(std::remove_if(taps.begin(), taps.end(), [&](const auto &tap) { return tap->stream == stream; }),
               taps.end());
}
}  // namespace
}  // namespace loopback

using namespace loopback;

MMRESULT cableConnect(WaveStream *stream)
{
    std::lock_guard<std::mutex> lifecycle(gLifecycle);
    std::lock_guard<std::mutex> lock(gCable.mutex);
    if (!gCable.running) gCable.origin = Clock::now();
    const DWORD rate = waveStreamFormat(stream).nSamplesPerSec;
    const std::int64_t now = framesAt(cableNanoseconds(gCable), rate);
    try {
        if (waveStreamDirection(stream) == WaveDirection::Out) {
            gCable.outputs.push_back(std::make_unique<OutputTap>(OutputTap{stream, now, now}));
        } else {
            gCable.inputs.push_back(std::make_unique<InputTap>(InputTap{stream, now}));
        }
        if (!gCable.running) {
            gCable.stopping = false;
            gCable.clock = std::thread(runClock, std::ref(gCable));
            gCable.running = true;
        }
    } catch (const std::exception &) {
        removeTap(gCable.outputs, stream);
        removeTap(gCable.inputs, stream);
        return MMSYSERR_NOMEM;
    }
    return MMSYSERR_NOERROR;
}

void cableDisconnect(WaveStream *stream)
{
    std::lock_guard<std::mutex> lifecycle(gLifecycle);
    {
        std::lock_guard<std::mutex> lock(gCable.mutex);
        removeTap(gCable.outputs, stream);
        removeTap(gCable.inputs, stream);
        if (!gCable.running || !gCable.outputs.empty() || !gCable.inputs.empty()) return;
        gCable.stopping = true;
    }
    gCable.stopRequested.notify_all();
    gCable.clock.join();
    std::lock_guard<std::mutex> lock(gCable.mutex);
    gCable.running = false;
}
