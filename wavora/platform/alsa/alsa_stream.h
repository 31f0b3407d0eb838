// One ALSA PCM serving one wave device: its handle, its device thread and the requests the thread obeys.
#pragma once

#include "../backend.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <string>
#include <thread>

struct AlsaStream {
    WaveStream *stream = nullptr;
    snd_pcm_t *pcm = nullptr;
    snd_pcm_uframes_t periodFrames = 0;
    snd_pcm_uframes_t bufferFrames = 0;
    std::string pcmName;
    std::atomic<bool> quit{false};
    std::atomic<bool> dropRequested{false};  // discard what the PCM holds (reset)
    std::thread thread;
};

// Silences libasound's own error printing; safe to call often.
void alsaSilenceErrors();

// Opens `pcmName` for the stream's direction and format and starts the device thread. A failure returns
// the platform result and prints one line on stderr, the first time that failure happens.
MMRESULT alsaStreamOpen(AlsaStream &alsa, WaveStream *stream, const char *pcmName);
// Stops and joins the device thread, then closes the PCM.
void alsaStreamClose(AlsaStream &alsa);
