// Bounded recovery of a PCM from overruns, underruns and suspends. A PCM whose sound server has died fails
// again at once after every recovery, which then succeeds at once: retried without a bound, a device thread
// spins and the server's client library grows without end. So after a few quick recoveries each one waits a
// little longer than the one before, and once kMaxRecoveries in at least kGiveUpAfter have brought no
// progress the PCM is given up on. A server that only stalls a while (stopped, then continued) underruns
// its clients as it catches up: the quick recoveries and the time allowed keep it working.
#pragma once

#include <alsa/asoundlib.h>

#include <atomic>
#include <chrono>
#include <string>

class AlsaRecovery {
public:
    static constexpr int kMaxRecoveries = 8;
    static constexpr std::chrono::seconds kGiveUpAfter{2};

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
    std::chrono::steady_clock::time_point failingSince_;  // the first of those recoveries
    std::string failure_;
};
