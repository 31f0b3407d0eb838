// Block playback: scaling normalised samples, interleaving channels into the output raw block, and playing,
// pausing, polling and releasing the one output block.
#include "wavora_lock.h"
#include "wavora_state.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

// Bytes of a block of frames in the current output format, or -1 when no block header can describe it
// (negative, or beyond the 32-bit buffer length).
std::int64_t outputBlockBytes(int frames)
{
    std::int64_t bytes = std::int64_t(frames) * gWaveOutFmtEx.nBlockAlign;
    return bytes < 0 || bytes > std::int64_t(UINT32_MAX) ? -1 : bytes;
}

// The common tests of every operation on the current block; with no block current there is nothing to
// name, identifier 0 included.
int checkOutputTask(int task)
{
    if (!gbWaveOutOpened)
        return WaveErrOutputClosed;
    if (ghWaveOutHdr == 0 || task != ghWaveOutHdr)
        return WaveErrBadTask;
    return 0;
}

int queryPosition(int *position)
{
    MMTIME time{};
    time.wType = TIME_SAMPLES;
    MMRESULT result = waveOutGetPosition(ghWaveOutDevice, &time, sizeof(MMTIME));
    if (result != MMSYSERR_NOERROR)
        return WaveErrHandler(int(result));
    // Past 2^31 frames (13 hours at 44100 frames/s) the position stays at the largest int, never negative.
    if (position)
        *position = int(std::min<DWORD>(time.u.sample, DWORD(INT_MAX)));
    return 0;
}

// A current header the device no longer holds (played out, handed back by a reset or a close, or never
// queued after a failed start) is released so a new block can start; one still in the device is not, since
// the device reads the raw block that a new start would resize.
int releaseFinishedOutputBlock()
{
    if (ghWaveOutHdr == 0)
        return 0;
    DWORD flags = waveHdrFlags(glpWaveOutHdr);
    if ((flags & WHDR_INQUEUE) && !(flags & WHDR_DONE))
        return WaveErrStillPlaying;
    if (flags & WHDR_PREPARED)
        waveOutUnprepareHeader(ghWaveOutDevice, glpWaveOutHdr, sizeof(WAVEHDR));
    return wavoraReleaseBlock(&ghWaveOutHdr, &glpWaveOutHdr);
}

// How often woPlay looks whether its block has played out.
constexpr std::chrono::milliseconds kPlayPollInterval{1};

// Samples whose position has not moved for this long mean the device has stopped playing the block.
std::chrono::milliseconds stallLimit(int frames)
{
    // A loaded file may declare any rate; no device plays slower than the lowest supported one.
    double rate = std::max(double(gWaveOutFmtEx.nSamplesPerSec), 8000.0);
    return std::chrono::milliseconds(3000 + std::int64_t(2000.0 * frames / rate));
}

}  // namespace

extern "C" {

int woScale(int count, int bits, const double *input, short *output)
{
    if (bits != 8 && bits != 16)
        return WaveErrBadParam;
    if (count > 0 && (input == nullptr || output == nullptr))
        return WaveErrBadParam;
    const double fullScale = bits == 8 ? 127.0 : 32767.0;
    for (int i = 0; i < count; ++i) {
        // The low 16 bits of the truncated product: values beyond full scale wrap instead of clamping.
        double wrapped = std::fmod(std::trunc(input[i] * fullScale), 65536.0);
        output[i] = std::isnan(wrapped) ? 0 : short(std::uint16_t(std::int32_t(wrapped)));
    }
    return 0;
}

int woFromBuffers(const short *left, const short *right, unsigned char *raw, int frames, int channels, int bits)
{
    if (frames == 0)
        return WaveErrNoFramesOut;
    if (raw == nullptr)
        return WaveErrNoRawBuffer;
    const bool stereo = channels != 1;
    const int sampleBytes = bits == 8 ? 1 : 2;
    const int frameBytes = sampleBytes * (stereo ? 2 : 1);
    // The bytes may belong to a block the device is playing (woXfer), so each goes through the store
    // the device side reads with.
    auto store = [&](const short *samples, int byteOffset) {
        if (samples == nullptr)
            return;
        for (int i = 0; i < frames; ++i) {
            std::size_t at = std::size_t(i) * std::size_t(frameBytes) + std::size_t(byteOffset);
            if (sampleBytes == 1) {
                waveBlockStore(raw, at, BYTE(samples[i] + 128));
            } else {
                waveBlockStore(raw, at, BYTE(std::uint16_t(samples[i]) & 0xFF));
                waveBlockStore(raw, at + 1, BYTE(std::uint16_t(samples[i]) >> 8));
            }
        }
    };
    store(left, 0);
    if (stereo)
        store(right, sampleBytes);
    return 0;
}

int woStart(int frames, int loops, const short *left, const short *right, int *task)
{
    WavoraCall call;
    if (!gbWaveOutOpened)
        return WaveErrOutputClosed;
    if (int busy = wavoraRefuseWhileWaiting(WavoraSide::Output))
        return busy;
    if (int stopped = wavoraOutputStopped())
        return stopped;
    int status = releaseFinishedOutputBlock();
    if (status != 0)
        return status;
    std::int64_t bytes = outputBlockBytes(frames);
    if (bytes < 0)
        return WaveErrNoMemory;
    gdwBytesToPlay = DWORD(bytes);
    status = wavoraResizeBlock(std::size_t(bytes), &ghWaveOutRawData, &glpRawDataOutBuffer);
    if (status != 0)
        return status;
    status = wavoraAllocBlock(sizeof(WAVEHDR), &ghWaveOutHdr, &glpWaveOutHdr);
    if (status != 0)
        return status;
    *glpWaveOutHdr = WAVEHDR{};
    glpWaveOutHdr->lpData = reinterpret_cast<char *>(glpRawDataOutBuffer);
    glpWaveOutHdr->dwBufferLength = DWORD(bytes);
    glpWaveOutHdr->dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    glpWaveOutHdr->dwLoops = DWORD(loops);

    status = woFromBuffers(left, right, glpRawDataOutBuffer, frames, gWaveOutFmtEx.nChannels,
                           gWaveOutFmtEx.wBitsPerSample);
    if (status != 0)
        return status;
    MMRESULT result = waveOutPrepareHeader(ghWaveOutDevice, glpWaveOutHdr, sizeof(WAVEHDR));
    if (result == MMSYSERR_NOERROR)
        result = waveOutWrite(ghWaveOutDevice, glpWaveOutHdr, sizeof(WAVEHDR));
    if (result != MMSYSERR_NOERROR)
        return WaveErrHandler(int(result));
    if (task)
        *task = ghWaveOutHdr;
    return 0;
}

int woXfer(int task, int frames, const short *left, const short *right)
{
    WavoraCall call;
    int status = checkOutputTask(task);
    if (status != 0)
        return status;
    if (int stopped = wavoraOutputStopped())
        return stopped;
    // The playing block cannot grow, so a transfer larger than it is refused rather than cut short.
    std::int64_t bytes = outputBlockBytes(frames);
    if (bytes < 0 || std::size_t(bytes) > GlobalSize(ghWaveOutRawData))
        return WaveErrBadParam;
    gdwBytesToPlay = DWORD(bytes);
    return woFromBuffers(left, right, glpRawDataOutBuffer, frames, gWaveOutFmtEx.nChannels,
                         gWaveOutFmtEx.wBitsPerSample);
}

int woStop(int task, int *position)
{
    WavoraCall call;
    int status = checkOutputTask(task);
    if (status != 0)
        return status;
    if (int busy = wavoraRefuseWhileWaiting(WavoraSide::Output))
        return busy;
    MMRESULT result = waveOutPause(ghWaveOutDevice);
    if (result != MMSYSERR_NOERROR)
        return WaveErrHandler(int(result));
    return queryPosition(position);
}

int woRestart(int task)
{
    WavoraCall call;
    int status = checkOutputTask(task);
    if (status != 0)
        return status;
    if (int busy = wavoraRefuseWhileWaiting(WavoraSide::Output))
        return busy;
    if (int stopped = wavoraOutputStopped())
        return stopped;
    return WaveErrHandler(int(waveOutRestart(ghWaveOutDevice)));
}

int woCheck(int task, int *position, short *done)
{
    WavoraCall call;
    int status = checkOutputTask(task);
    if (status != 0)
        return status;
    if (done)
        *done = (waveHdrFlags(glpWaveOutHdr) & WHDR_DONE) ? 1 : 0;
    status = queryPosition(position);
    return status != 0 ? status : wavoraOutputStopped();
}

int woClear(int task)
{
    WavoraCall call;
    // Identifier 0 with no block current: there is nothing to stop or release.
    if (gbWaveOutOpened && task == 0 && ghWaveOutHdr == 0)
        return 0;
    int status = checkOutputTask(task);
    if (status != 0)
        return status;
    MMRESULT result = waveOutReset(ghWaveOutDevice);
    if (result == MMSYSERR_NOERROR)
        wavoraEndWaits(WavoraSide::Output);
    if (result == MMSYSERR_NOERROR)
        result = waveOutUnprepareHeader(ghWaveOutDevice, glpWaveOutHdr, sizeof(WAVEHDR));
    if (result != MMSYSERR_NOERROR)
        return WaveErrHandler(int(result));
    return wavoraReleaseBlock(&ghWaveOutHdr, &glpWaveOutHdr);
}

int woPlay(int frames, int loops, const short *left, const short *right)
{
    WavoraCall call;
    if (int busy = gbWaveOutOpened ? wavoraRefuseWhileWaiting(WavoraSide::Output) : 0)
        return busy;
    const WavoraWaitingCall waiting(WavoraSide::Output);
    int task = 0;
    int status = woStart(frames, loops, left, right, &task);
    if (status != 0)
        return status;
    // Waits as long as the device keeps playing, however many loops that takes; a device whose position
    // stands still for a long time without finishing the block has stopped, and the block is taken back.
    const auto limit = stallLimit(frames);
    int lastPosition = -1;
    auto lastMove = std::chrono::steady_clock::now();
    for (;;) {
        int position = 0;
        short done = 0;
        status = woCheck(task, &position, &done);
        if (status != 0)
            return status;
        if (done)
            break;
        auto now = std::chrono::steady_clock::now();
        if (position != lastPosition) {
            lastPosition = position;
            lastMove = now;
        } else if (now - lastMove > limit) {
            woClear(task);
            return WaveErrUnknown;
        }
        // Other threads' calls go on meanwhile; a stop or close of theirs ends the wait.
        if (!wavoraSleepOnOutput(kPlayPollInterval))
            return wavoraOutputWaitEnded();
    }
    return woClear(task);
}

}  // extern "C"
