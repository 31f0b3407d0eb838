// Continuous recording: a ring of blocks kept queued on the open input device, each queued again as soon as
// it is taken, so the blocks a caller takes in time follow one another without a frame lost or repeated.
// The caller is told how many frames were dropped before each block it takes.
#include "wavora_lock.h"
#include "wavora_state.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>

int gbWaveInContinuous = 0;

namespace {

constexpr int kMinBlocks = 2;
constexpr int kMaxBlocks = 64;

// The ring: its headers in one movable block, its blocks' bytes in another, and the next block to take.
HGLOBAL ghWaveInRingHdrs = 0;
WAVEHDR *glpWaveInRingHdrs = nullptr;
HGLOBAL ghWaveInRingData = 0;
unsigned char *glpWaveInRingData = nullptr;
int gnWaveInRingBlocks = 0;
int gnWaveInRingNext = 0;
int gnWaveInRingFrames = 0;

WAVEHDR *ringHeader(int index) { return glpWaveInRingHdrs + index; }

bool ringBlockDone(int index) { return (waveHdrFlags(ringHeader(index)) & WHDR_DONE) != 0; }

// Hands every block back, unprepares the headers and releases the ring; the device stays open.
int stopRing()
{
    int status = WaveErrHandler(int(waveInReset(ghWaveInDevice)));
    if (status != 0)
        return status;
    // Readers of other threads asleep on a block return before the blocks go.
    wavoraEndWaits(WavoraSide::Input);
    for (int i = 0; i < gnWaveInRingBlocks; ++i)
        waveInUnprepareHeader(ghWaveInDevice, ringHeader(i), sizeof(WAVEHDR));
    return wavoraReleaseContinuous();
}

// Queues the next block again and moves on to the one after it. A device that refuses ends the recording.
int requeueNext()
{
    int status = WaveErrHandler(int(waveInAddBuffer(ghWaveInDevice, ringHeader(gnWaveInRingNext), sizeof(WAVEHDR))));
    if (status != 0) {
        stopRing();
        return status;
    }
    gnWaveInRingNext = (gnWaveInRingNext + 1) % gnWaveInRingBlocks;
    return 0;
}

// Takes the next block if the device is done with it: its frames go to the raw block, gdwBytesRecorded and
// the channel arrays, and the block is queued again. `taken` says whether a done block was taken, also an
// empty one handed back by a failed device (0 frames recorded).
int takeReady(int *framesRecorded, int *framesDropped, short *left, short *right, bool *taken)
{
    wavoraStore(framesRecorded, 0);
    wavoraStore(framesDropped, 0);
    *taken = false;
    // A device stopped for good hands every block back empty: there is nothing to take or wait for.
    if (int stopped = wavoraInputStopped())
        return stopped;
    if (!ringBlockDone(gnWaveInRingNext))
        return 0;
    int ready = 1;
    while (ready < gnWaveInRingBlocks && ringBlockDone((gnWaveInRingNext + ready) % gnWaveInRingBlocks))
        ++ready;
    std::int64_t dropped = 0;
    // Every block is filled: the device has none left and drops what arrives. The oldest blocks make way, so
    // the caller gets the newest frames and the device its blocks back at once.
    for (int i = 0; ready == gnWaveInRingBlocks && i < gnWaveInRingBlocks - 1; ++i) {
        dropped += std::int64_t(waveHdrFramesDroppedBefore(ringHeader(gnWaveInRingNext))) + gnWaveInRingFrames;
        int status = requeueNext();
        if (status != 0)
            return status;
    }
    const WAVEHDR *header = ringHeader(gnWaveInRingNext);
    dropped += std::int64_t(waveHdrFramesDroppedBefore(header));
    const DWORD bytes = DWORD(std::min<std::size_t>(std::min(waveHdrBytesRecorded(header), header->dwBufferLength),
                                                    GlobalSize(ghWaveInRawData)));
    // Copied out before the block goes back to the device.
    std::memcpy(glpRawDataInBuffer, header->lpData, bytes);
    gdwBytesRecorded = bytes;
    int status = requeueNext();
    if (status != 0)
        return status;
    *taken = true;
    const int frames = int(bytes / gWaveInFmtEx.nBlockAlign);
    wavoraStore(framesRecorded, frames);
    wavoraStore(framesDropped, int(std::min<std::int64_t>(dropped, INT_MAX)));
    if (frames == 0)
        return 0;
    return wiToBuffers(glpRawDataInBuffer, left, right, frames, gWaveInFmtEx.nChannels, gWaveInFmtEx.wBitsPerSample);
}

int checkContinuous()
{
    if (!gbWaveInOpened)
        return WaveErrInputClosed;
    return gbWaveInContinuous ? 0 : WaveErrBadTask;
}

// Takes the next block, sleeping on the device's done notification until it is ready or `timeout` passes.
int awaitReady(std::chrono::milliseconds timeout, int *framesRecorded, int *framesDropped, short *left,
               short *right, bool *taken)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = takeReady(framesRecorded, framesDropped, left, right, taken);
        if (status != 0 || *taken)
            return status;
        auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (remaining.count() <= 0)
            return 0;
        if (!wavoraSleepOnInput(ringHeader(gnWaveInRingNext), DWORD(remaining.count())))
            return wavoraInputWaitEnded();
    }
}

}  // namespace

int wavoraReleaseContinuous()
{
    gbWaveInContinuous = 0;
    gnWaveInRingBlocks = 0;
    gnWaveInRingNext = 0;
    gnWaveInRingFrames = 0;
    int headers = wavoraReleaseBlock(&ghWaveInRingHdrs, &glpWaveInRingHdrs);
    int data = wavoraReleaseBlock(&ghWaveInRingData, &glpWaveInRingData);
    return headers != 0 ? headers : data;
}

int wavoraRecordFromContinuous(int frames, int *framesRecorded, short *left, short *right)
{
    if (frames != gnWaveInRingFrames)
        return WaveErrBadParam;
    bool taken = false;
    int recorded = 0;
    int status = awaitReady(wavoraInputPatience(frames), &recorded, nullptr, left, right, &taken);
    wavoraStore(framesRecorded, recorded);
    if (status != 0)
        return status;
    return taken ? 0 : WaveErrUnknown;
}

int wiStartContinuous(int frames, int blocks)
{
    WavoraCall call;
    if (!gbWaveInOpened)
        return WaveErrInputClosed;
    if (int busy = wavoraRefuseWhileWaiting(WavoraSide::Input))
        return busy;
    if (gbWaveInContinuous)
        return WaveErrStillPlaying;
    if (int stopped = wavoraInputStopped())
        return stopped;
    const std::size_t bytes = wavoraInputBlockBytes(frames);
    if (bytes == 0 || blocks < kMinBlocks || blocks > kMaxBlocks || bytes > SIZE_MAX / std::size_t(blocks))
        return WaveErrBadParam;
    int status = wavoraReleaseCurrentInputBlock();
    if (status != 0)
        return status;
    gdwBytesRecorded = 0;
    if (wavoraResizeBlock(bytes, &ghWaveInRawData, &glpRawDataInBuffer) != 0 ||
        wavoraAllocBlock(sizeof(WAVEHDR) * std::size_t(blocks), &ghWaveInRingHdrs, &glpWaveInRingHdrs) != 0 ||
        wavoraAllocBlock(bytes * std::size_t(blocks), &ghWaveInRingData, &glpWaveInRingData) != 0) {
        wavoraReleaseContinuous();
        return WaveErrNoMemory;
    }
    gbWaveInContinuous = 1;
    gnWaveInRingBlocks = blocks;
    gnWaveInRingFrames = frames;
    gnWaveInRingNext = 0;
    for (int i = 0; i < blocks && status == 0; ++i) {
        WAVEHDR *header = ringHeader(i);
        *header = WAVEHDR{};
        header->lpData = reinterpret_cast<char *>(glpWaveInRingData + bytes * std::size_t(i));
        header->dwBufferLength = DWORD(bytes);
        status = WaveErrHandler(int(waveInPrepareHeader(ghWaveInDevice, header, sizeof(WAVEHDR))));
        if (status == 0)
            status = WaveErrHandler(int(waveInAddBuffer(ghWaveInDevice, header, sizeof(WAVEHDR))));
    }
    if (status == 0)
        status = WaveErrHandler(int(waveInStart(ghWaveInDevice)));
    if (status != 0)
        stopRing();
    return status;
}

int wiReadContinuous(int *framesRecorded, int *framesDropped, short *left, short *right)
{
    WavoraCall call;
    int status = checkContinuous();
    if (status != 0)
        return status;
    bool taken = false;
    return takeReady(framesRecorded, framesDropped, left, right, &taken);
}

int wiWaitContinuous(int timeoutMs, int *framesRecorded, int *framesDropped, short *left, short *right)
{
    WavoraCall call;
    int status = checkContinuous();
    if (status != 0)
        return status;
    if (timeoutMs < 0)
        return WaveErrBadParam;
    const WavoraWaitingCall waiting(WavoraSide::Input);
    bool taken = false;
    return awaitReady(std::chrono::milliseconds(timeoutMs), framesRecorded, framesDropped, left, right, &taken);
}

int wiStopContinuous(void)
{
    WavoraCall call;
    if (!gbWaveInOpened)
        return WaveErrInputClosed;
    return gbWaveInContinuous ? stopRing() : 0;
}
