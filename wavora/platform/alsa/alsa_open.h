// Opening and configuring an ALSA PCM within a deadline, ALSA's reading of its configuration included: a
// PCM or a configuration file that blocks (a FIFO nobody serves) must not hold the caller.
#pragma once

#include "../waveaudio.h"

#include <alsa/asoundlib.h>

#include <chrono>

// How long an open may take, its configuration reading and parameter setting included.
constexpr std::chrono::seconds kAlsaOpenDeadline{2};

// What a bounded open gave: an open, configured PCM, or the error and where it came from.
struct AlsaOpened {
    snd_pcm_t *pcm = nullptr;
    snd_pcm_uframes_t periodFrames = 0;
    snd_pcm_uframes_t bufferFrames = 0;
    int error = 0;  // 0, or a negative errno code from ALSA
    enum Stage { Done, ConfigurationUnread, Opening, Configuring, TimedOut } stage = Done;
};

// True once ALSA's configuration has been read; the first call waits for that until `deadline` at most,
// later ones do not wait. The reading runs on a thread of its own and may finish at any later time.
bool alsaConfigurationRead(std::chrono::steady_clock::time_point deadline);

// Opens `pcmName` non-blocking for the direction and sets the format, an ~80 ms buffer and a start at the
// first period, giving up at the deadline. An open given up on goes on in the background and closes what
// it opened; while it hangs, opening the same PCM in the same direction fails at once.
AlsaOpened alsaOpenConfigured(const char *pcmName, snd_pcm_stream_t direction, const WAVEFORMATEX &format);
