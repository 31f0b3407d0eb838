// The library's lock: a recursive mutex taken by every exported operation that touches the state, and
// given up whole (however deep the thread holds it) while a call sleeps on a device.
#include "wavora_lock.h"

#include "wavora_state.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

std::recursive_mutex gLock;
thread_local int tDepth = 0;  // how many times this thread holds gLock

// Per side, under gLock: calls in progress that may sleep, and a count of the times waits were ended.
int gWaiting[2] = {0, 0};
unsigned gWaitsEnded[2] = {0, 0};

// Calls asleep on the input device, under gSleepMutex (not gLock, which they gave up): the device and the
// headers they sleep on must stay until every one has woken.
std::mutex gSleepMutex;
std::condition_variable gSleepersGone;
int gInputSleepers = 0;

int index(WavoraSide side) { return side == WavoraSide::Input ? 0 : 1; }

// Gives the lock up whole and gives back how deep the thread held it.
int releaseAll()
{
    const int depth = tDepth;
    for (int i = 0; i < depth; ++i)
        gLock.unlock();
    tDepth = 0;
    return depth;
}

void reacquire(int depth)
{
    for (int i = 0; i < depth; ++i)
        gLock.lock();
    tDepth = depth;
}

}  // namespace

WavoraCall::WavoraCall()
{
    gLock.lock();
    ++tDepth;
}

WavoraCall::~WavoraCall()
{
    --tDepth;
    gLock.unlock();
}

WavoraWaitingCall::WavoraWaitingCall(WavoraSide side) : side_(side) { ++gWaiting[index(side)]; }

WavoraWaitingCall::~WavoraWaitingCall() { --gWaiting[index(side_)]; }

int wavoraRefuseWhileWaiting(WavoraSide side)
{
    // Only a thread's outermost call can come from elsewhere than the waiting call itself.
    return tDepth == 1 && gWaiting[index(side)] > 0 ? WaveErrStillPlaying : 0;
}

int wavoraCallsWaiting(WavoraSide side) { return gWaiting[index(side)]; }

bool wavoraSleepOnInput(const WAVEHDR *header, DWORD timeoutMs)
{
    const unsigned ended = gWaitsEnded[0];
    HWAVEIN device = ghWaveInDevice;
    {
        std::lock_guard<std::mutex> sleepers(gSleepMutex);
        ++gInputSleepers;
    }
    const int depth = releaseAll();
    waveInWaitForDone(device, header, timeoutMs);
    {
        std::lock_guard<std::mutex> sleepers(gSleepMutex);
        --gInputSleepers;
    }
    gSleepersGone.notify_all();
    reacquire(depth);
    return gWaitsEnded[0] == ended;
}

bool wavoraSleepOnOutput(std::chrono::milliseconds pause)
{
    const unsigned ended = gWaitsEnded[1];
    const int depth = releaseAll();
    std::this_thread::sleep_for(pause);
    reacquire(depth);
    return gWaitsEnded[1] == ended;
}

void wavoraEndWaits(WavoraSide side)
{
    ++gWaitsEnded[index(side)];
    if (side != WavoraSide::Input)
        return;
    // The device handed every block back, so each sleeper's header shows it and the sleeper wakes at once.
    std::unique_lock<std::mutex> sleepers(gSleepMutex);
    gSleepersGone.wait(sleepers, [] { return gInputSleepers == 0; });
}

int wavoraInputWaitEnded() { return gbWaveInOpened ? WaveErrBadTask : WaveErrInputClosed; }

int wavoraOutputWaitEnded() { return gbWaveOutOpened ? WaveErrBadTask : WaveErrOutputClosed; }
