// Bounded recovery of a PCM from overruns, underruns and suspends. A PCM whose sound server has died fails
// again at once after every recovery, which then succeeds at once: retried without a bound, a device thread
// spins and the server's client library grows without end. So each recovery waits a little longer than the
// one before, and after kMaxRecoveries with no progress between them the PCM is given up on.
#pragma once

#include <alsa/asoundlib.h>

#include <atomic>
#include <string>

class AlsaRecovery {
public:
    static constexpr int kMaxRecoveries = 8;

    // `progressFrames`: frames that must move after a recovery before the PCM counts as working again (an
    // output fills its buffer after each recovery whether or not anyone plays it). `quit` ends a wait.
    AlsaRecovery(snd_pcm_t *pcm, snd_pcm_uframes_t progressFrames, const std::atomic<bool> &quit)
        : pcm_(pcm), progressFrames_(progressFrames), quit_(quit)
    {
    }

    // Recovers from `error` (a negative errno code from ALSA). False when the PCM cannot go on: the error
    // is not one ALSA recovers from, or the recoveries ran out; failure() then says why.
    bool recover(int error);
    // Frames moved to or from the PCM since the last recovery.
    void moved(snd_pcm_uframes_t frames);
    const std::string &failure() const { return failure_; }

private:
    snd_pcm_t *pcm_;
    snd_pcm_uframes_t progressFrames_;
    const std::atomic<bool> &quit_;
    snd_pcm_uframes_t movedSinceRecovery_ = 0;
    int recoveries_ = 0;  // since the PCM last made progress
    std::string failure_;
};
