// Block recording on the open input device: start, poll, transfer and release one block, split interleaved
// raw samples into per-channel 16-bit arrays, and scale those to doubles.
#include "wavora_lock.h"
#include "wavora_state.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

// The raw block the current header was queued on. Closing the device keeps the header but releases its raw
// block, so a header whose raw block is not the one held now belongs to an earlier open.
HGLOBAL gHeaderRawData = 0;

// The input must be open and the identifier must name the current block; with no block current there is
// nothing to name, identifier 0 included.
int checkInputTask(int task)
{
    if (!gbWaveInOpened)
        return WaveErrInputClosed;
    if (ghWaveInHdr == 0 || task != ghWaveInHdr)
        return WaveErrBadTask;
    return 0;
}

// Reads the current header's count into gdwBytesRecorded and its done flag. The flag is read first: once it
// shows done, the count read after it is the final one.
bool readRecordedCount(int *framesRecorded)
{
    bool done = (waveHdrFlags(glpWaveInHdr) & WHDR_DONE) != 0;
    gdwBytesRecorded = waveHdrBytesRecorded(glpWaveInHdr);
    wavoraStore(framesRecorded, int(gdwBytesRecorded / gWaveInFmtEx.nBlockAlign));
    return done;
}

// Frames of the current header that the raw block held now can deliver: the recorded frames, bounded by
// the raw block's size, and none for a header queued on an earlier raw block.
int framesInRawBlock(int recordedFrames)
{
    if (ghWaveInRawData == 0 || ghWaveInRawData != gHeaderRawData)
        return 0;
    std::size_t held = GlobalSize(ghWaveInRawData) / gWaveInFmtEx.nBlockAlign;
    return int(std::min<std::size_t>(std::size_t(std::max(recordedFrames, 0)), held));
}

// Clears the count and sizes the raw block for the next block.
int sizeRawBlock(std::size_t bytes)
{
    gdwBytesRecorded = 0;
    return wavoraResizeBlock(bytes, &ghWaveInRawData, &glpRawDataInBuffer) != 0 ? WaveErrNoMemory : 0;
}

// Fills the current header for the raw block and queues it on the started device.
int queueBlock(std::size_t bytes)
{
    std::memset(glpWaveInHdr, 0, sizeof(WAVEHDR));
    glpWaveInHdr->lpData = reinterpret_cast<char *>(glpRawDataInBuffer);
    glpWaveInHdr->dwBufferLength = DWORD(bytes);
    gHeaderRawData = ghWaveInRawData;
    int status = WaveErrHandler(int(waveInPrepareHeader(ghWaveInDevice, glpWaveInHdr, sizeof(WAVEHDR))));
    if (status == 0)
        status = WaveErrHandler(int(waveInAddBuffer(ghWaveInDevice, glpWaveInHdr, sizeof(WAVEHDR))));
    if (status == 0)
        status = WaveErrHandler(int(waveInStart(ghWaveInDevice)));
    return status;
}

}  // namespace

std::size_t wavoraInputBlockBytes(int frames)
{
    std::size_t bytes = std::size_t(frames) * gWaveInFmtEx.nBlockAlign;
    if (frames < 1 || bytes > 0xFFFFFFFFu)
        return 0;
    return bytes;
}

int wavoraReleaseCurrentInputBlock()
{
    // One block at a time: a block left current (say by a failed wiRecord, whose caller never saw its
    // identifier) is handed back and released first, so recording can go on.
    if (ghWaveInHdr == 0)
        return 0;
    int status = WaveErrHandler(int(waveInReset(ghWaveInDevice)));
    if (status != 0)
        return status;
    wavoraEndWaits(WavoraSide::Input);
    // Once the device is reset no device uses the header, so the unprepare cannot fail in a way that
    // matters (the header may even come from a device closed since).
    waveInUnprepareHeader(ghWaveInDevice, glpWaveInHdr, sizeof(WAVEHDR));
    return wavoraReleaseBlock(&ghWaveInHdr, &glpWaveInHdr) != 0 ? WaveErrNoMemory : 0;
}

int wiStart(int frames, int *task)
{
    WavoraCall call;
    if (!gbWaveInOpened)
        return WaveErrInputClosed;
    if (int busy = wavoraRefuseWhileWaiting(WavoraSide::Input))
        return busy;
    if (int stopped = wavoraInputStopped())
        return stopped;
    // The continuous recording's blocks hold the device queue; a block of its own would land behind them.
    if (gbWaveInContinuous)
        return WaveErrStillPlaying;
    std::size_t bytes = wavoraInputBlockBytes(frames);
    if (bytes == 0)
        return WaveErrBadParam;
    int status = wavoraReleaseCurrentInputBlock();
    if (status != 0)
        return status;
    status = sizeRawBlock(bytes);
    if (status != 0)
        return status;
    if (wavoraAllocBlock(sizeof(WAVEHDR), &ghWaveInHdr, &glpWaveInHdr) != 0)
        return WaveErrNoMemory;
    status = queueBlock(bytes);
    if (status != 0)
        return status;
    wavoraStore(task, int(ghWaveInHdr));
    return 0;
}

int wiRestart(int task, int frames)
{
    WavoraCall call;
    int status = checkInputTask(task);
    if (status != 0)
        return status;
    if (int busy = wavoraRefuseWhileWaiting(WavoraSide::Input))
        return busy;
    if (int stopped = wavoraInputStopped())
        return stopped;
    // The raw block must not move while the device still fills it.
    DWORD flags = waveHdrFlags(glpWaveInHdr);
    if ((flags & WHDR_INQUEUE) != 0 && (flags & WHDR_DONE) == 0)
        return WaveErrStillPlaying;
    std::size_t bytes = wavoraInputBlockBytes(frames);
    if (bytes == 0)
        return WaveErrBadParam;
    status = sizeRawBlock(bytes);
    return status != 0 ? status : queueBlock(bytes);
}

int wiCheck(int task, int *framesRecorded, short *done)
{
    WavoraCall call;
    int status = checkInputTask(task);
    if (status != 0)
        return status;
    wavoraStore(done, short(readRecordedCount(framesRecorded) ? 1 : 0));
    return wavoraInputStopped();
}

int wiXfer(int task, int *framesRecorded, short *left, short *right)
{
    WavoraCall call;
    int status = checkInputTask(task);
    if (status != 0)
        return status;
    int frames = 0;
    readRecordedCount(&frames);
    frames = framesInRawBlock(frames);
    wavoraStore(framesRecorded, frames);
    return wiToBuffers(glpRawDataInBuffer, left, right, frames, gWaveInFmtEx.nChannels,
                       gWaveInFmtEx.wBitsPerSample);
}

int wiStop(int task, int *framesRecorded)
{
    WavoraCall call;
    int status = checkInputTask(task);
    if (status != 0)
        return status;
    status = WaveErrHandler(int(waveInStop(ghWaveInDevice)));
    if (status == 0)
        wavoraEndWaits(WavoraSide::Input);
    if (status == 0)
        status = WaveErrHandler(int(waveInUnprepareHeader(ghWaveInDevice, glpWaveInHdr, sizeof(WAVEHDR))));
    if (status != 0)
        return status;
    readRecordedCount(framesRecorded);
    return 0;
}

int wiClear(int task)
{
    WavoraCall call;
    // Identifier 0 with no block current: there is nothing to hand back or release.
    if (gbWaveInOpened && task == 0 && ghWaveInHdr == 0)
        return 0;
    int status = checkInputTask(task);
    if (status != 0)
        return status;
    status = WaveErrHandler(int(waveInReset(ghWaveInDevice)));
    if (status == 0)
        wavoraEndWaits(WavoraSide::Input);
    if (status == 0)
        status = WaveErrHandler(int(waveInUnprepareHeader(ghWaveInDevice, glpWaveInHdr, sizeof(WAVEHDR))));
    if (status != 0)
        return status;
    gdwBytesRecorded = waveHdrBytesRecorded(glpWaveInHdr);
    return wavoraReleaseBlock(&ghWaveInHdr, &glpWaveInHdr);
}

int wavoraAwaitInputBlock(int task, int *framesRecorded)
{
    int status = checkInputTask(task);
    if (status != 0)
        return status;
    const int frames = int(glpWaveInHdr->dwBufferLength / gWaveInFmtEx.nBlockAlign);
    const auto deadline = std::chrono::steady_clock::now() + wavoraInputPatience(frames);
    for (;;) {
        short done = 0;
        status = wiCheck(task, framesRecorded, &done);
        if (status != 0)
            return status;
        if (done == 1)
            return 0;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return WaveErrUnknown;
        if (!wavoraSleepOnInput(glpWaveInHdr, DWORD(left.count())))
            return wavoraInputWaitEnded();
    }
}

std::chrono::milliseconds wavoraInputPatience(int frames)
{
    // A block that is this late, or 4 times its own length late if that is more, will never arrive.
    constexpr std::chrono::milliseconds kMinimumPatience{2000};
    constexpr double kPatienceFactor = 4.0;
    const double blockMs = 1000.0 * double(frames) / double(gWaveInFmtEx.nSamplesPerSec);
    return std::max(kMinimumPatience, std::chrono::milliseconds(std::int64_t(std::ceil(kPatienceFactor * blockMs))));
}

int wiRecord(int frames, int *framesRecorded, short *left, short *right)
{
    WavoraCall call;
    if (gbWaveInOpened && gbWaveInContinuous) {
        const WavoraWaitingCall waiting(WavoraSide::Input);
        return wavoraRecordFromContinuous(frames, framesRecorded, left, right);
    }
    // A block of its own would take the one another thread's call waits for.
    if (int busy = gbWaveInOpened ? wavoraRefuseWhileWaiting(WavoraSide::Input) : 0)
        return busy;
    const WavoraWaitingCall waiting(WavoraSide::Input);
    int task = 0;
    int status = wiStart(frames, &task);
    if (status != 0)
        return status;
    int recorded = 0;
    status = wavoraAwaitInputBlock(task, &recorded);
    if (status == 0)
        status = wiXfer(task, &recorded, left, right);
    wavoraStore(framesRecorded, recorded);
    if (status != 0)
        return status;
    return wiClear(task);
}

int wiToBuffers(const unsigned char *raw, short *left, short *right, int frames, int channels, int bits)
{
    if (frames == 0)
        return WaveErrNoFrames;
    if (raw == nullptr)
        return WaveErrNoRawBuffer;
    auto sample16 = [raw](int at) { return short(std::uint16_t(raw[at] | (raw[at + 1] << 8))); };
    for (int i = 0; i < frames; ++i) {
        if (channels == 1) {
            if (left != nullptr)
                left[i] = bits == 8 ? short(raw[i] - 128) : sample16(2 * i);
        } else if (bits == 8) {
            if (left != nullptr)
                left[i] = short(raw[2 * i] - 128);
            if (right != nullptr)
                right[i] = short(raw[2 * i + 1] - 128);
        } else {
            if (left != nullptr)
                left[i] = sample16(4 * i);
            if (right != nullptr)
                right[i] = sample16(4 * i + 2);
        }
    }
    return 0;
}

int wiScale(int count, int bits, double gain, double offset, const short *input, double *output)
{
    if (gain == 0.0 || std::isnan(gain))
        return WaveErrBadParam;
    if (bits != 8 && bits != 16)
        return WaveErrBadParam;
    if (count <= 0)
        return 0;
    if (input == nullptr || output == nullptr)
        return WaveErrBadParam;
    const double fullScale = bits == 8 ? 127.0 : 32767.0;
    const double reciprocalGain = 1.0 / gain;
    for (int i = 0; i < count; ++i)
        output[i] = ((double(input[i]) - offset) / fullScale) * reciprocalGain;
    return 0;
}
