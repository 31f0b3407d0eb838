// Background recording: open the input at the supported rate nearest a requested one and start a block,
// poll it, read it as scaled values, and release it with the device; or all of that in one blocking call.
#include "wavora_lock.h"
#include "wavora_state.h"

#include <algorithm>

namespace {

// Scales a temporary channel into the caller's array and releases the temporary.
int scaleAndRelease(int frames, int bits, HGLOBAL *handle, short **samples, double *scaled)
{
    wiScale(frames, bits, 1.0, 0.0, *samples, scaled);
    return wavoraReleaseBlock(handle, samples);
}

}  // namespace

int wiStartRecord(int channels, int frames, double requestedRate, int bits, double *actualRate, int *task)
{
    WavoraCall call;
    double rate = wavoraNearestRate(requestedRate);
    wavoraStore(actualRate, rate);
    if (int stopped = wavoraInputStopped())
        return stopped;
    int status = wiOpen(channels, int(rate), bits);
    if (status != 0)
        return status;
    return wiStart(frames, task);
}

int wiCheckRecord(int task, int *framesRecorded, short *done) { return wiCheck(task, framesRecorded, done); }

int wiReadRecord(int task, int channels, int bits, int frames, double *left, double *right)
{
    WavoraCall call;
    // The temporaries hold the frames asked for, and never fewer than the current block can deliver, so
    // the transfer always fits in them; they start zeroed, so frames not delivered scale to 0.0.
    std::size_t blockFrames =
        glpWaveInHdr != nullptr ? glpWaveInHdr->dwBufferLength / gWaveInFmtEx.nBlockAlign : 0;
    std::size_t values = std::max(std::size_t(std::max(frames, 1)), blockFrames);
    HGLOBAL leftHandle = 0, rightHandle = 0;
    short *leftSamples = nullptr, *rightSamples = nullptr;
    if (channels == 2 && wavoraAllocBlock(values * sizeof(short), &rightHandle, &rightSamples) != 0)
        return WaveErrNoMemory;
    if ((channels == 1 || channels == 2) && wavoraAllocBlock(values * sizeof(short), &leftHandle, &leftSamples) != 0) {
        wavoraReleaseBlock(&rightHandle, &rightSamples);
        return WaveErrNoMemory;
    }

    int transferred = 0;
    int status = wiXfer(task, &transferred, leftSamples, rightSamples);

    if (channels == 2 && scaleAndRelease(frames, bits, &rightHandle, &rightSamples, right) != 0)
        return WaveErrNoMemory;
    if ((channels == 1 || channels == 2) && scaleAndRelease(frames, bits, &leftHandle, &leftSamples, left) != 0)
        return WaveErrNoMemory;
    return status;
}

int wiStopRecord(int task)
{
    WavoraCall call;
    int status = wiClear(task);
    if (status != 0)
        return status;
    return wiClose();
}

int wiRecordWaveform(int channels, int frames, double requestedRate, int bits, double *actualRate,
                     int *framesRecorded, double *left, double *right)
{
    WavoraCall call;
    // It closes the input whatever happens, so it is refused before anything while another thread waits.
    if (int busy = wavoraRefuseWhileWaiting(WavoraSide::Input))
        return busy;
    const WavoraWaitingCall waiting(WavoraSide::Input);
    int task = 0;
    int status = wiStartRecord(channels, frames, requestedRate, bits, actualRate, &task);
    if (status == 0)
        status = wavoraAwaitInputBlock(task, framesRecorded);
    if (status == 0)
        status = wiReadRecord(task, channels, bits, frames, left, right);
    if (status == 0)
        status = wiStopRecord(task);
    if (status != 0)
        wiClose();
    return status;
}
