// The bounded recovery of alsa_recovery.h.
#include "alsa_recovery.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <thread>

namespace {
constexpr int kQuickRecoveries = 3;  // made at once
constexpr int kFirstPauseMs = 10;
constexpr int kLongestPauseMs = 200;
}  // namespace

bool AlsaRecovery::recover(int error)
{
    if (error == -EAGAIN) return true;
    const auto now = std::chrono::steady_clock::now();
    if (recoveries_ == 0) failingSince_ = now;
    if (recoveries_ >= kMaxRecoveries && now - failingSince_ >= kGiveUpAfter) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", std::chrono::duration<double>(now - failingSince_).count());
        failure_ = std::string(snd_strerror(error)) + " (" + std::to_string(recoveries_) + " recoveries in " +
                   seconds + " s made no progress)";
        return false;
    }
    // Waits first, in short steps so a close is not held: a PCM that fails again at once costs no CPU.
    const int slower = std::min(recoveries_ - kQuickRecoveries, 8);
    const int pauseMs = slower < 0 ? 0 : std::min(kLongestPauseMs, kFirstPauseMs << slower);
    for (int waited = 0; waited < pauseMs && !quit_.load(); waited += kFirstPauseMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(kFirstPauseMs));
    ++recoveries_;
    movedSinceRecovery_ = 0;
    // A suspended PCM is resumed here rather than by snd_pcm_recover, which waits for as long as the
    // device stays suspended: still suspended, it is tried again at the next failure.
    int result = 0;
    if (error == -ESTRPIPE) {
        result = snd_pcm_resume(pcm_);
        if (result == -EAGAIN) return true;
        if (result < 0) result = snd_pcm_prepare(pcm_);
    } else {
        result = snd_pcm_recover(pcm_, error, 1);
    }
    if (result < 0) {
        failure_ = snd_strerror(result);
        return false;
    }
    return true;
}

void AlsaRecovery::moved(snd_pcm_uframes_t frames)
{
    movedSinceRecovery_ += frames;
    if (movedSinceRecovery_ > progressFrames_) recoveries_ = 0;
}
