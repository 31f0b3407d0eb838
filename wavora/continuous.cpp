// Continuous output: one prepared buffer per channel, copied and scaled into the library's own channel
// buffers, looped on the output device until stopped.
#include "wavora_lock.h"
#include "wavora_state.h"

#include <cstdint>

namespace {

// Makes one channel buffer of frames 16-bit samples from the caller's normalised values. A buffer still
// held from an earlier generation stopped with fewer channels is released first, so none is lost.
int makeChannelBuffer(int frames, int bits, const double *input, HGLOBAL *handle, short **buffer)
{
    int status = wavoraReleaseBlock(handle, buffer);
    if (status != 0)
        return status;
    std::int64_t bytes = 2 * std::int64_t(frames);
    if (bytes < 0)
        return WaveErrNoMemory;
    status = wavoraAllocBlock(std::size_t(bytes), handle, buffer);
    if (status != 0)
        return status;
    // The block starts as silence, which stays where no input is given.
    woScale(frames, bits, input, *buffer);
    return 0;
}

}  // namespace

extern "C" {

int woGenerateWaveform(int channels, int frames, double requestedRate, int bits, int loops, double *actualRate,
                       const double *left, const double *right, int *task)
{
    WavoraCall call;
    double rate = wavoraNearestRate(requestedRate);
    wavoraStore(actualRate, rate);
    if (int stopped = wavoraOutputStopped())
        return stopped;
    int status = woOpen(channels, int(rate), bits);
    if (status != 0)
        return status;
    if (channels == 2) {
        status = makeChannelBuffer(frames, bits, right, &ghRightData, &gpRightBuffer);
        if (status != 0)
            return status;
    }
    status = makeChannelBuffer(frames, bits, left, &ghLeftData, &gpLeftBuffer);
    if (status != 0)
        return status;
    return woStart(frames, loops, gpLeftBuffer, channels == 2 ? gpRightBuffer : nullptr, task);
}

int woStopWaveform(int channels, int task)
{
    WavoraCall call;
    int clearStatus = woClear(task);
    if (channels == 2 && wavoraReleaseBlock(&ghRightData, &gpRightBuffer) != 0)
        return WaveErrNoMemory;
    if ((channels == 1 || channels == 2) && wavoraReleaseBlock(&ghLeftData, &gpLeftBuffer) != 0)
        return WaveErrNoMemory;
    woClose();
    return clearStatus;
}

}  // extern "C"
