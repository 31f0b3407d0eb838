// Bounded ALSA opens. The blocking work (ALSA's configuration files, a plugin opening its file, the
// parameter setting) runs on a thread of its own, and the caller waits for it only until the deadline. An
// attempt given up on stays in a table until its thread ends, then closes what it opened: so a later open
// of a device that was merely slow works, a device that hangs for ever costs one thread, and nothing
// leaks. The state shared with those threads is allocated once and never freed, because a thread may
// still hang in ALSA while the process exits.
#include "alsa_open.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace {
constexpr unsigned kLatencyMicroseconds = 80000;

struct ConfigurationReading {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool waited = false;
};

ConfigurationReading &configurationReading()
{
    static ConfigurationReading &reading = *new ConfigurationReading;
    return reading;
}

struct OpenAttempt {
    std::string pcmName;
    snd_pcm_stream_t direction;
    WAVEFORMATEX format;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;       // the thread has stored its result
    bool abandoned = false;  // the caller gave up; the thread closes what it opened
    AlsaOpened result;
};

using AttemptKey = std::pair<std::string, snd_pcm_stream_t>;

// Attempts given up on whose threads still run.
struct PendingAttempts {
    std::mutex mutex;
    std::map<AttemptKey, std::shared_ptr<OpenAttempt>> attempts;
};

PendingAttempts &pendingAttempts()
{
    static PendingAttempts &pending = *new PendingAttempts;
    return pending;
}

snd_pcm_format_t alsaFormat(const WAVEFORMATEX &format)
{
    return format.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
}

// Sets the format, an ~80 ms buffer in periods, and a start as soon as one period is written.
int configure(snd_pcm_t *pcm, const WAVEFORMATEX &format, snd_pcm_uframes_t *bufferFrames,
              snd_pcm_uframes_t *periodFrames)
{
    int error = snd_pcm_set_params(pcm, alsaFormat(format), SND_PCM_ACCESS_RW_INTERLEAVED, format.nChannels,
                                   format.nSamplesPerSec, 1, kLatencyMicroseconds);
    if (error < 0) return error;
    if ((error = snd_pcm_get_params(pcm, bufferFrames, periodFrames)) < 0) return error;
    if (*periodFrames == 0) *periodFrames = 256;
    if (*bufferFrames < *periodFrames) *bufferFrames = *periodFrames;
    snd_pcm_sw_params_t *software;
    snd_pcm_sw_params_alloca(&software);
    if ((error = snd_pcm_sw_params_current(pcm, software)) < 0) return error;
    if ((error = snd_pcm_sw_params_set_start_threshold(pcm, software, *periodFrames)) < 0) return error;
    return snd_pcm_sw_params(pcm, software);
}

AlsaOpened openAndConfigure(const OpenAttempt &attempt)
{
    AlsaOpened opened;
    opened.error = snd_pcm_open(&opened.pcm, attempt.pcmName.c_str(), attempt.direction, SND_PCM_NONBLOCK);
    if (opened.error < 0) {
        opened.pcm = nullptr;
        opened.stage = AlsaOpened::Opening;
        return opened;
    }
    opened.error = configure(opened.pcm, attempt.format, &opened.bufferFrames, &opened.periodFrames);
    if (opened.error < 0) {
        snd_pcm_close(opened.pcm);
        opened.pcm = nullptr;
        opened.stage = AlsaOpened::Configuring;
    }
    return opened;
}

void runAttempt(const std::shared_ptr<OpenAttempt> &attempt)
{
    AlsaOpened opened = openAndConfigure(*attempt);
    {
        std::lock_guard<std::mutex> lock(attempt->mutex);
        if (!attempt->abandoned) {
            attempt->result = opened;
            attempt->done = true;
            attempt->finished.notify_all();
            return;
        }
    }
    if (opened.pcm) snd_pcm_close(opened.pcm);
    PendingAttempts &pending = pendingAttempts();
    std::lock_guard<std::mutex> lock(pending.mutex);
    pending.attempts.erase({attempt->pcmName, attempt->direction});
}

AlsaOpened timedOut(AlsaOpened::Stage stage)
{
    AlsaOpened failed;
    failed.error = -ETIMEDOUT;
    failed.stage = stage;
    return failed;
}
}  // namespace

bool alsaConfigurationRead(std::chrono::steady_clock::time_point deadline)
{
    ConfigurationReading &reading = configurationReading();
    static std::once_flag started;
    std::call_once(started, [&reading] {
        try {
            std::thread([&reading] {
                snd_config_update();
                std::lock_guard<std::mutex> lock(reading.mutex);
                reading.done = true;
                reading.finished.notify_all();
            }).detach();
        } catch (const std::exception &) {
            // No thread to spare: ALSA reads its configuration in the open itself.
            std::lock_guard<std::mutex> lock(reading.mutex);
            reading.done = true;
        }
    });
    std::unique_lock<std::mutex> lock(reading.mutex);
    if (!reading.waited) {
        reading.finished.wait_until(lock, deadline, [&reading] { return reading.done; });
        reading.waited = true;
    }
    return reading.done;
}

AlsaOpened alsaOpenConfigured(const char *pcmName, snd_pcm_stream_t direction, const WAVEFORMATEX &format)
{
    const auto deadline = std::chrono::steady_clock::now() + kAlsaOpenDeadline;
    if (!alsaConfigurationRead(deadline)) return timedOut(AlsaOpened::ConfigurationUnread);

    const AttemptKey key{pcmName, direction};
    PendingAttempts &pending = pendingAttempts();
    {
        std::lock_guard<std::mutex> lock(pending.mutex);
        if (pending.attempts.count(key) != 0) return timedOut(AlsaOpened::TimedOut);
    }
    std::shared_ptr<OpenAttempt> attempt;
    try {
        attempt = std::make_shared<OpenAttempt>();
        attempt->pcmName = pcmName;
        attempt->direction = direction;
        attempt->format = format;
        std::thread(runAttempt, attempt).detach();
    } catch (const std::exception &) {
        AlsaOpened failed;
        failed.error = -ENOMEM;
        failed.stage = AlsaOpened::Opening;
        return failed;
    }

    std::unique_lock<std::mutex> lock(attempt->mutex);
    if (attempt->finished.wait_until(lock, deadline, [&attempt] { return attempt->done; }))
        return attempt->result;
    // Given up on while the attempt's thread cannot yet see it: the table holds the attempt before the
    // thread, which checks under the attempt's lock, can take it out.
    attempt->abandoned = true;
    std::lock_guard<std::mutex> tableLock(pending.mutex);
    pending.attempts[key] = attempt;
    return timedOut(AlsaOpened::TimedOut);
}
