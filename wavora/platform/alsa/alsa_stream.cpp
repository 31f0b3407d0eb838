// The ALSA device threads, and the opening of a stream's PCM within a deadline (alsa_open.h). Every wait of a
// device thread is bounded, so a stalled PCM never holds a reset or a close; overruns, underruns and
// suspends are recovered, a bounded number of times (alsa_recovery.h). An 8-bit output is never left to run
// dry: while no block plays it is fed silence (128), since a sound server fills a PCM that runs dry with
// zero bytes, full negative scale in unsigned 8-bit samples (a 16-bit output may run dry: zero is its
// silence). Outputs report the PCM's delay, less the silence in it, so a block counts as done once it has
// been heard.
#include "alsa_stream.h"
#include "alsa_open.h"
#include "alsa_recovery.h"
#include "../pcm_frames.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {
constexpr int kWaitMilliseconds = 50;
// Periods of silence an idle 8-bit output keeps queued; the device thread tops them up every half period.
constexpr snd_pcm_uframes_t kIdlePeriods = 2;

void ignoreAlsaError(const char *, int, const char *, int, const char *, ...) {}

// Prints a failure line once per process: a program that retries an open on every timer tick must not
// flood its terminal.
void reportOnce(const std::string &line)
{
    static std::mutex mutex;
    static std::set<std::string> &reported = *new std::set<std::string>;
    std::lock_guard<std::mutex> lock(mutex);
    if (reported.insert(line).second) std::fprintf(stderr, "%s\n", line.c_str());
}

MMRESULT resultOfOpenError(int error)
{
    switch (-error) {
    case ENOENT:
    case ENODEV:
    case ENXIO: return MMSYSERR_BADDEVICEID;
    case EBUSY: return MMSYSERR_ALLOCATED;
    case ENOMEM: return MMSYSERR_NOMEM;
    default: return MMSYSERR_NODRIVER;
    }
}

// True when a reset asked the PCM to be emptied, and then it was: dropped and prepared again.
bool dropIfRequested(AlsaStream &alsa)
{
    if (!alsa.dropRequested.exchange(false)) return false;
    snd_pcm_drop(alsa.pcm);
    snd_pcm_prepare(alsa.pcm);
    return true;
}

// What an output PCM holds, oldest first: runs of frames from blocks and runs of silence. Only the block
// frames still to be played count as latency.
class HeldFrames {
public:
    void written(bool fromBlocks, snd_pcm_uframes_t frames)
    {
        if (frames == 0) return;
        if (!runs_.empty() && runs_.back().first == fromBlocks) {
            runs_.back().second += frames;
        } else {
            runs_.emplace_back(fromBlocks, frames);
        }
        held_ += frames;
    }
    // The PCM still has `delay` frames to play: forgets those played, and returns the block frames left.
    DWORD blockFramesLeft(snd_pcm_sframes_t delay)
    {
        const std::uint64_t unplayed = std::uint64_t(std::max<snd_pcm_sframes_t>(delay, 0));
        std::uint64_t played = held_ - std::min(held_, unplayed);
        held_ -= played;
        while (played > 0 && !runs_.empty()) {
            std::uint64_t taken = std::min(played, runs_.front().second);
            runs_.front().second -= taken;
            played -= taken;
            if (runs_.front().second == 0) runs_.pop_front();
        }
        std::uint64_t blocks = 0;
        for (const auto &run : runs_) {
            if (run.first) blocks += run.second;
        }
        return DWORD(blocks);
    }
    void clear()
    {
        runs_.clear();
        held_ = 0;
    }

private:
    std::deque<std::pair<bool, std::uint64_t>> runs_;
    std::uint64_t held_ = 0;
};

// The output device thread's state.
struct Output {
    AlsaStream &alsa;
    DWORD align;
    AlsaRecovery recovery;
    HeldFrames held;
};

// Tells the common layer how many frames from blocks the PCM has still to play. An idle PCM left holding
// less than its start threshold (a short last block) is started, so that the block is heard and done.
void reportDelay(Output &out, bool idle)
{
    snd_pcm_state_t state = snd_pcm_state(out.alsa.pcm);
    snd_pcm_sframes_t delay = 0;
    if (state == SND_PCM_STATE_PREPARED) {
        delay = std::numeric_limits<snd_pcm_sframes_t>::max();  // nothing played yet
        if (idle && out.held.blockFramesLeft(delay) > 0) snd_pcm_start(out.alsa.pcm);
    } else if (state != SND_PCM_STATE_RUNNING || snd_pcm_delay(out.alsa.pcm, &delay) < 0) {
        delay = 0;
    }
    waveStreamSetLatency(out.alsa.stream, out.held.blockFramesLeft(delay));
}

// Writes every frame, waiting (boundedly) for room; stops early when asked to quit or drop. Returns false
// when the PCM failed for good.
bool writeAll(Output &out, const BYTE *bytes, snd_pcm_uframes_t frames, bool fromBlocks)
{
    AlsaStream &alsa = out.alsa;
    while (frames > 0 && !alsa.quit.load() && !alsa.dropRequested.load()) {
        snd_pcm_sframes_t written = snd_pcm_writei(alsa.pcm, bytes, frames);
        if (written == -EAGAIN) {
            snd_pcm_wait(alsa.pcm, kWaitMilliseconds);
        } else if (written < 0) {
            out.held.clear();
            if (!out.recovery.recover(int(written))) return false;
        } else {
            out.held.written(fromBlocks, snd_pcm_uframes_t(written));
            out.recovery.moved(snd_pcm_uframes_t(written));
            bytes += std::size_t(written) * out.align;
            frames -= snd_pcm_uframes_t(written);
        }
    }
    return true;
}

// Tops the silence queued on an idle output up to kIdlePeriods periods. False when the PCM failed for good.
bool feedSilence(Output &out, const std::vector<BYTE> &silence)
{
    AlsaStream &alsa = out.alsa;
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_state(alsa.pcm) != SND_PCM_STATE_RUNNING || snd_pcm_delay(alsa.pcm, &delay) < 0) delay = 0;
    const snd_pcm_sframes_t wanted =
        snd_pcm_sframes_t(kIdlePeriods * alsa.periodFrames) - std::max<snd_pcm_sframes_t>(delay, 0);
    if (wanted <= 0) return true;
    snd_pcm_sframes_t room = snd_pcm_avail_update(alsa.pcm);
    if (room < 0) {
        out.held.clear();
        return out.recovery.recover(int(room));
    }
    const auto frames = std::min({snd_pcm_uframes_t(wanted), snd_pcm_uframes_t(room), alsa.periodFrames});
    return writeAll(out, silence.data(), frames, false);
}

// Plays until asked to quit (returns "") or until the PCM fails for good (returns why).
std::string runOutput(AlsaStream &alsa)
{
    const WAVEFORMATEX &format = waveStreamFormat(alsa.stream);
    Output out{alsa, format.nBlockAlign, AlsaRecovery(alsa.pcm, alsa.bufferFrames, alsa.quit), {}};
    std::vector<BYTE> buffer(alsa.periodFrames * out.align);
    std::vector<BYTE> silence(buffer.size());
    pcmFillSilence(silence.data(), DWORD(alsa.periodFrames), format);
    const bool fedSilence = format.wBitsPerSample == 8;
    const int idleWaitMs =
        fedSilence ? std::max(5, int(alsa.periodFrames * 500 / format.nSamplesPerSec)) : kWaitMilliseconds / 2;
    while (!alsa.quit.load()) {
        if (dropIfRequested(alsa)) out.held.clear();
        if (!waveStreamWaitForWork(alsa.stream, 0)) {
            if (fedSilence && !feedSilence(out, silence)) return out.recovery.failure();
            reportDelay(out, true);
            waveStreamWaitForWork(alsa.stream, idleWaitMs);
            continue;
        }
        int ready = snd_pcm_wait(alsa.pcm, kWaitMilliseconds);
        if (ready < 0) {
            out.held.clear();
            if (!out.recovery.recover(ready)) return out.recovery.failure();
            continue;
        }
        if (ready == 0) continue;
        snd_pcm_sframes_t room = snd_pcm_avail_update(alsa.pcm);
        if (room < 0) {
            out.held.clear();
            if (!out.recovery.recover(int(room))) return out.recovery.failure();
            continue;
        }
        snd_pcm_uframes_t frames = std::min<snd_pcm_uframes_t>(snd_pcm_uframes_t(room), alsa.periodFrames);
        if (frames == 0) continue;
        DWORD played = waveStreamRender(alsa.stream, buffer.data(), DWORD(frames));
        if (!writeAll(out, buffer.data(), played, true)) return out.recovery.failure();
        reportDelay(out, false);
    }
    return "";
}

// Records until asked to quit (returns "") or until the PCM fails for good (returns why). The PCM runs
// while the input is started, also when no block waits to be filled, so the frames that find no block are
// counted as dropped rather than lost unseen. Those are read one period per period's time (a PCM that is
// not paced in real time, a file say, would otherwise be read through at once). A capture PCM that was
// dropped or recovered is only prepared, and runs again once started; what it hears goes only to the
// start it was started for.
std::string runInput(AlsaStream &alsa)
{
    const WAVEFORMATEX &format = waveStreamFormat(alsa.stream);
    std::vector<BYTE> buffer(alsa.periodFrames * format.nBlockAlign);
    const int periodMs = std::max(1, int(alsa.periodFrames * 1000 / format.nSamplesPerSec));
    AlsaRecovery recovery(alsa.pcm, 0, alsa.quit);
    bool running = false;
    std::chrono::steady_clock::time_point since;  // the start the running PCM hears for
    while (!alsa.quit.load()) {
        if (dropIfRequested(alsa)) running = false;
        if (!waveStreamWaitForStart(alsa.stream, kWaitMilliseconds)) {
            if (running) snd_pcm_drop(alsa.pcm);
            running = false;
            continue;
        }
        if (running && !waveStreamWaitForWork(alsa.stream, 0)) waveStreamWaitForWork(alsa.stream, periodMs);
        if (!running) {
            waveStreamStartedSince(alsa.stream, &since);
            snd_pcm_prepare(alsa.pcm);
            snd_pcm_start(alsa.pcm);
            running = true;
        }
        int ready = snd_pcm_wait(alsa.pcm, kWaitMilliseconds);
        if (ready < 0) {
            if (!recovery.recover(ready)) return recovery.failure();
            running = false;
            continue;
        }
        if (ready == 0) continue;
        snd_pcm_sframes_t got = snd_pcm_readi(alsa.pcm, buffer.data(), alsa.periodFrames);
        if (got == -EAGAIN) continue;
        if (got < 0) {
            if (!recovery.recover(int(got))) return recovery.failure();
            running = false;
            continue;
        }
        recovery.moved(snd_pcm_uframes_t(got));
        // Heard for a start that has ended (a reset or a stop and a start came meanwhile): not for the
        // recording now started, which runs the PCM afresh.
        if (!waveStreamCaptureSince(alsa.stream, since, buffer.data(), DWORD(got))) {
            snd_pcm_drop(alsa.pcm);
            running = false;
        }
    }
    if (running) snd_pcm_drop(alsa.pcm);
    return "";
}

// A PCM that fails for good (a card unplugged, a sound server gone) is reported in one line, each time
// it happens, and fails the stream, which from then on hands blocks back done as soon as they are queued,
// so nobody waits for a device that is gone.
void runDevice(AlsaStream &alsa)
{
    const bool output = waveStreamDirection(alsa.stream) == WaveDirection::Out;
    const std::string failure = output ? runOutput(alsa) : runInput(alsa);
    if (failure.empty()) return;
    std::fprintf(stderr, "wavora: sound device \"%s\" stopped: %s\n", alsa.pcmName.c_str(), failure.c_str());
    waveStreamFail(alsa.stream, "stopped (" + failure + ")");
}
}  // namespace

void alsaSilenceErrors()
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(ignoreAlsaError); });
}

MMRESULT alsaStreamOpen(AlsaStream &alsa, WaveStream *stream, const char *pcmName)
{
    alsaSilenceErrors();
    const WAVEFORMATEX &format = waveStreamFormat(stream);
    const bool output = waveStreamDirection(stream) == WaveDirection::Out;
    alsa.stream = stream;
    alsa.pcmName = pcmName;
    const std::string device = std::string("sound device \"") + pcmName + "\"";
    const std::string seconds = std::to_string(kAlsaOpenDeadline.count()) + " s";
    AlsaOpened opened =
        alsaOpenConfigured(pcmName, output ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE, format);
    switch (opened.stage) {
    case AlsaOpened::Done: break;
    case AlsaOpened::ConfigurationUnread:
        reportOnce("wavora: cannot open " + device + ": ALSA's configuration was not read within " + seconds);
        waveStreamSetOpenError(stream, "cannot open (ALSA's configuration was not read within " + seconds + ")");
        return MMSYSERR_BADDEVICEID;
    case AlsaOpened::TimedOut:
        reportOnce("wavora: cannot open " + device + ": it did not open within " + seconds);
        waveStreamSetOpenError(stream, "cannot open (it did not open within " + seconds + ")");
        return MMSYSERR_BADDEVICEID;
    case AlsaOpened::Opening:
        reportOnce("wavora: cannot open " + device + ": " + snd_strerror(opened.error));
        waveStreamSetOpenError(stream, std::string("cannot open (") + snd_strerror(opened.error) + ")");
        return resultOfOpenError(opened.error);
    case AlsaOpened::Configuring:
        reportOnce("wavora: " + device + " cannot " + (output ? "play " : "record ") +
                   std::to_string(format.nSamplesPerSec) + " frames/s, " + std::to_string(format.nChannels) +
                   " channels, " + std::to_string(format.wBitsPerSample) + " bits: " + snd_strerror(opened.error));
        waveStreamSetOpenError(stream, std::string("cannot ") + (output ? "play " : "record ") +
                                           std::to_string(format.wBitsPerSample) + "-bit sound (" +
                                           snd_strerror(opened.error) + ")");
        return opened.error == -EBUSY ? MMSYSERR_ALLOCATED : WAVERR_BADFORMAT;
    }
    alsa.pcm = opened.pcm;
    alsa.periodFrames = opened.periodFrames;
    alsa.bufferFrames = opened.bufferFrames;
    try {
        alsa.thread = std::thread(runDevice, std::ref(alsa));
    } catch (const std::exception &) {
        snd_pcm_close(alsa.pcm);
        alsa.pcm = nullptr;
        return MMSYSERR_NOMEM;
    }
    return MMSYSERR_NOERROR;
}

void alsaStreamClose(AlsaStream &alsa)
{
    alsa.quit.store(true);
    waveStreamWake(alsa.stream);
    if (alsa.thread.joinable()) alsa.thread.join();
    if (alsa.pcm) snd_pcm_close(alsa.pcm);
    alsa.pcm = nullptr;
}
