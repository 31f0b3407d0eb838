// The ALSA device threads, and the opening of a stream's PCM within a deadline (alsa_open.h). Every wait of a
// device thread is bounded, so a stalled PCM never holds a reset or a close; overruns and underruns are
// recovered. The output thread writes only while a block plays (the PCM underruns harmlessly when idle),
// and reports the PCM's delay so a block counts as done once it has been heard.
#include "alsa_stream.h"
#include "alsa_open.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {
constexpr int kWaitMilliseconds = 50;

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

bool recoverFrom(AlsaStream &alsa, int error)
{
    return error == -EAGAIN || snd_pcm_recover(alsa.pcm, error, 1) >= 0;
}

void dropIfRequested(AlsaStream &alsa)
{
    if (!alsa.dropRequested.exchange(false)) return;
    snd_pcm_drop(alsa.pcm);
    snd_pcm_prepare(alsa.pcm);
    if (waveStreamDirection(alsa.stream) == WaveDirection::Out) waveStreamSetLatency(alsa.stream, 0);
}

// Tells the common layer how much of what was written is still to be heard. A PCM left holding less than
// its start threshold (a short last block) is started, so that the block is heard and done.
void reportDelay(AlsaStream &alsa, bool idle)
{
    snd_pcm_state_t state = snd_pcm_state(alsa.pcm);
    snd_pcm_sframes_t delay = 0;
    if (state != SND_PCM_STATE_RUNNING && state != SND_PCM_STATE_PREPARED) {
        delay = 0;
    } else if (snd_pcm_delay(alsa.pcm, &delay) < 0 || delay < 0) {
        delay = 0;
    } else if (idle && state == SND_PCM_STATE_PREPARED && delay > 0) {
        snd_pcm_start(alsa.pcm);
    }
    waveStreamSetLatency(alsa.stream, DWORD(delay));
}

// Writes every frame, waiting (boundedly) for room; stops early when asked to quit or drop. Returns 0, or
// the error the PCM did not recover from.
int writeAll(AlsaStream &alsa, const BYTE *bytes, snd_pcm_uframes_t frames, DWORD align)
{
    while (frames > 0 && !alsa.quit.load() && !alsa.dropRequested.load()) {
        snd_pcm_sframes_t written = snd_pcm_writei(alsa.pcm, bytes, frames);
        if (written == -EAGAIN) {
            snd_pcm_wait(alsa.pcm, kWaitMilliseconds);
        } else if (written < 0) {
            if (!recoverFrom(alsa, int(written))) return int(written);
        } else {
            bytes += std::size_t(written) * align;
            frames -= snd_pcm_uframes_t(written);
        }
    }
    return 0;
}

// Plays until asked to quit (returns 0) or until the PCM fails for good (returns the error).
int runOutput(AlsaStream &alsa)
{
    const DWORD align = waveStreamFormat(alsa.stream).nBlockAlign;
    std::vector<BYTE> buffer(alsa.periodFrames * align);
    while (!alsa.quit.load()) {
        dropIfRequested(alsa);
        if (!waveStreamWaitForWork(alsa.stream, kWaitMilliseconds / 2)) {
            reportDelay(alsa, true);
            continue;
        }
        int ready = snd_pcm_wait(alsa.pcm, kWaitMilliseconds);
        if (ready < 0 && !recoverFrom(alsa, ready)) return ready;
        if (ready <= 0) continue;
        snd_pcm_sframes_t room = snd_pcm_avail_update(alsa.pcm);
        if (room < 0) {
            if (!recoverFrom(alsa, int(room))) return int(room);
            continue;
        }
        snd_pcm_uframes_t frames = std::min<snd_pcm_uframes_t>(snd_pcm_uframes_t(room), alsa.periodFrames);
        if (frames == 0) continue;
        DWORD played = waveStreamRender(alsa.stream, buffer.data(), DWORD(frames));
        if (int error = writeAll(alsa, buffer.data(), played, align)) return error;
        reportDelay(alsa, false);
    }
    return 0;
}

// Records until asked to quit (returns 0) or until the PCM fails for good (returns the error). The PCM
// runs while the input is started, also when no block waits to be filled, so the frames that find no
// block are counted as dropped rather than lost unseen. Those are read one period per period's time (a
// PCM that is not paced in real time, a file say, would otherwise be read through at once).
int runInput(AlsaStream &alsa)
{
    const WAVEFORMATEX &format = waveStreamFormat(alsa.stream);
    std::vector<BYTE> buffer(alsa.periodFrames * format.nBlockAlign);
    const int periodMs = std::max(1, int(alsa.periodFrames * 1000 / format.nSamplesPerSec));
    bool running = false;
    while (!alsa.quit.load()) {
        dropIfRequested(alsa);
        if (!waveStreamWaitForStart(alsa.stream, kWaitMilliseconds)) {
            if (running) snd_pcm_drop(alsa.pcm);
            running = false;
            continue;
        }
        if (running && !waveStreamWaitForWork(alsa.stream, 0)) waveStreamWaitForWork(alsa.stream, periodMs);
        if (!running) {
            snd_pcm_prepare(alsa.pcm);
            snd_pcm_start(alsa.pcm);
            running = true;
        }
        int ready = snd_pcm_wait(alsa.pcm, kWaitMilliseconds);
        if (ready < 0 && !recoverFrom(alsa, ready)) return ready;
        if (ready <= 0) continue;
        snd_pcm_sframes_t got = snd_pcm_readi(alsa.pcm, buffer.data(), alsa.periodFrames);
        if (got < 0) {
            if (!recoverFrom(alsa, int(got))) return int(got);
            running = snd_pcm_state(alsa.pcm) == SND_PCM_STATE_RUNNING;
            continue;
        }
        waveStreamCapture(alsa.stream, buffer.data(), DWORD(got));
    }
    if (running) snd_pcm_drop(alsa.pcm);
    return 0;
}

// A PCM that fails for good (a card unplugged) is reported once and fails the stream, which from then on
// hands blocks back done as soon as they are queued, so nobody waits for a device that is gone.
void runDevice(AlsaStream &alsa)
{
    const bool output = waveStreamDirection(alsa.stream) == WaveDirection::Out;
    int error = output ? runOutput(alsa) : runInput(alsa);
    if (error == 0) return;
    reportOnce("wavora: sound device \"" + alsa.pcmName + "\" stopped: " + snd_strerror(error));
    waveStreamFail(alsa.stream, std::string("stopped (") + snd_strerror(error) + ")");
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
