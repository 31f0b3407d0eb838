// The bounded recovery of alsa_recovery.h.
#include "alsa_recovery.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace {
constexpr int kFirstPauseMs = 10;
constexpr int kLongestPauseMs = 200;
}  // namespace

bool AlsaRecovery::recover(int error)
{
    if (error == -EAGAIN) return true;
    if (recoveries_ == kMaxRecoveries) {
        failure_ = std::string(snd_strerror(error)) + ", still after " + std::to_string(kMaxRecoveries) +
                   " recoveries";
        return false;
    }
    // Waits first, in short steps so a close is not held: a PCM that fails again at once costs no CPU.
    const int pauseMs = std::min(kLongestPauseMs, kFirstPauseMs << recoveries_);
    for (int waited = 0; waited < pauseMs && !quit_.load(); waited += kFirstPauseMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(kFirstPauseMs));
    ++recoveries_;
    movedSinceRecovery_ = 0;
    int result = snd_pcm_recover(pcm_, error, 1);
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
