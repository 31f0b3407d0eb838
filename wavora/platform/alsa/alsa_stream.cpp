// The ALSA device threads. The PCM is opened non-blocking and every wait is bounded, so a stalled PCM never
// holds a reset or a close; overruns and underruns are recovered. The output thread writes only while a
// block plays (the PCM underruns harmlessly when idle), and reports the PCM's delay so a block counts as
// done once it has been heard.
#include "alsa_stream.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {
constexpr unsigned kLatencyMicroseconds = 80000;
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

snd_pcm_format_t alsaFormat(const WAVEFORMATEX &format)
{
    return format.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
}

// Sets the format, an ~80 ms buffer in periods, and a start as soon as one period is written.
int configure(snd_pcm_t *pcm, const WAVEFORMATEX &format, snd_pcm_uframes_t *periodFrames)
{
    int error = snd_pcm_set_params(pcm, alsaFormat(format), SND_PCM_ACCESS_RW_INTERLEAVED, format.nChannels,
                                   format.nSamplesPerSec, 1, kLatencyMicroseconds);
    if (error < 0) return error;
    snd_pcm_uframes_t bufferFrames = 0;
    if ((error = snd_pcm_get_params(pcm, &bufferFrames, periodFrames)) < 0) return error;
    if (*periodFrames == 0) *periodFrames = 256;
    snd_pcm_sw_params_t *software;
    snd_pcm_sw_params_alloca(&software);
    if ((error = snd_pcm_sw_params_current(pcm, software)) < 0) return error;
    if ((error = snd_pcm_sw_params_set_start_threshold(pcm, software, *periodFrames)) < 0) return error;
    return snd_pcm_sw_params(pcm, software);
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
// runs only while a block waits to be filled.
int runInput(AlsaStream &alsa)
{
    std::vector<BYTE> buffer(alsa.periodFrames * waveStreamFormat(alsa.stream).nBlockAlign);
    bool running = false;
    while (!alsa.quit.load()) {
        dropIfRequested(alsa);
        if (!waveStreamWaitForWork(alsa.stream, kWaitMilliseconds)) {
            if (running) snd_pcm_drop(alsa.pcm);
            running = false;
            continue;
        }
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

// A PCM that fails for good (a card unplugged) is reported once; from then on blocks are handed back
// done as soon as they are queued, so nobody waits for a device that is gone.
void runDevice(AlsaStream &alsa)
{
    const bool output = waveStreamDirection(alsa.stream) == WaveDirection::Out;
    int error = output ? runOutput(alsa) : runInput(alsa);
    if (error == 0) return;
    reportOnce("wavora: sound device \"" + alsa.pcmName + "\" stopped: " + snd_strerror(error));
    waveStreamSetLatency(alsa.stream, 0);
    while (!alsa.quit.load()) {
        if (waveStreamWaitForWork(alsa.stream, kWaitMilliseconds)) waveStreamFinishAll(alsa.stream);
    }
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
    int error = snd_pcm_open(&alsa.pcm, pcmName, output ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE,
                             SND_PCM_NONBLOCK);
    if (error < 0) {
        reportOnce(std::string("wavora: cannot open sound device \"") + pcmName + "\": " + snd_strerror(error));
        waveStreamSetOpenError(stream, std::string("cannot open (") + snd_strerror(error) + ")");
        alsa.pcm = nullptr;
        return resultOfOpenError(error);
    }
    if ((error = configure(alsa.pcm, format, &alsa.periodFrames)) < 0) {
        reportOnce(std::string("wavora: sound device \"") + pcmName + "\" cannot " + (output ? "play " : "record ") +
                   std::to_string(format.nSamplesPerSec) + " frames/s, " + std::to_string(format.nChannels) +
                   " channels, " + std::to_string(format.wBitsPerSample) + " bits: " + snd_strerror(error));
        waveStreamSetOpenError(stream, std::string("cannot ") + (output ? "play " : "record ") +
                                           std::to_string(format.wBitsPerSample) + "-bit sound (" +
                                           snd_strerror(error) + ")");
        snd_pcm_close(alsa.pcm);
        alsa.pcm = nullptr;
        return error == -EBUSY ? MMSYSERR_ALLOCATED : WAVERR_BADFORMAT;
    }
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
