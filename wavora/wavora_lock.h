// The library's one lock, which serialises the exported operations that touch its state, and the waits
// that give it up while they sleep so that other threads can stop or close what they wait for.
#pragma once

#include "platform/waveaudio.h"

#include <chrono>

enum class WavoraSide { Input = 0, Output = 1 };

// Holds the lock for one exported call; a thread that holds it already (an operation calling another)
// takes it again.
class WavoraCall {
public:
    WavoraCall();
    ~WavoraCall();
    WavoraCall(const WavoraCall &) = delete;
    WavoraCall &operator=(const WavoraCall &) = delete;
};

// Marks a call that may sleep on a side (wiRecord, wiRecordWaveform, wiWaitContinuous, woPlay) as in
// progress, from its start to its end.
class WavoraWaitingCall {
public:
    explicit WavoraWaitingCall(WavoraSide side);
    ~WavoraWaitingCall();
    WavoraWaitingCall(const WavoraWaitingCall &) = delete;
    WavoraWaitingCall &operator=(const WavoraWaitingCall &) = delete;

private:
    WavoraSide side_;
};

// For a call that would start or move a block on a side: WaveErrStillPlaying while another thread's call
// waits on that side, else 0. The calls an operation makes inside itself are never refused.
int wavoraRefuseWhileWaiting(WavoraSide side);

// Calls in progress that may sleep on a side.
int wavoraCallsWaiting(WavoraSide side);

// Sleeps, with the lock given up, until the input header is done or handed back or the time passes.
// False when, meanwhile, another thread ended the waits on the input (wavoraEndWaits): what the caller
// waited for may be gone, so it returns (wavoraInputWaitEnded) without touching it.
bool wavoraSleepOnInput(const WAVEHDR *header, DWORD timeoutMs);
// Sleeps for a while with the lock given up; false when the waits on the output were ended meanwhile.
bool wavoraSleepOnOutput(std::chrono::milliseconds pause);

// Ends every wait on a side: each returns as soon as it has the lock again. Called, with the lock held,
// once the side's device has handed every block back (a reset, a stop) and before anything a sleeping call
// may look at (the device, a header) goes; returns when no call sleeps on the device any more.
void wavoraEndWaits(WavoraSide side);

// What a wait ended by another thread returns: the side closed, or else its block or recording ended.
int wavoraInputWaitEnded();
int wavoraOutputWaitEnded();
