// Wavora's device state, status mapping, rate choice and block helpers.
#include "wavora_state.h"

#include <cfloat>
#include <cmath>

namespace {
// The format both sides hold before any device opens: 8-bit mono at 8000 frames per second.
constexpr WAVEFORMATEX kInitialFormat = {WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0};
// Kept in ascending order, because wavoraNearestRate keeps the earlier entry when two rates are
// equally near.
constexpr double kSupportedRates[] = {8000.0, 11025.0, 22050.0, 44100.0};
}  // namespace

int gbWaveInOpened = 0;
HWAVEIN ghWaveInDevice = nullptr;
HGLOBAL ghWaveInRawData = 0;
unsigned char *glpRawDataInBuffer = nullptr;
HGLOBAL ghWaveInHdr = 0;
WAVEHDR *glpWaveInHdr = nullptr;
// Zero makes wfSaveBuffer refuse to save. A larger count is capped there by the size of the raw
// block.
DWORD gdwBytesRecorded = 0;
WAVEFORMATEX gWaveInFmtEx = kInitialFormat;

int gbWaveOutOpened = 0;
HWAVEOUT ghWaveOutDevice = nullptr;
HGLOBAL ghWaveOutRawData = 0;
unsigned char *glpRawDataOutBuffer = nullptr;
// Nonzero while an output block is current. wfLoadBuffer then refuses to load, since resizing
// could move the raw block.
HGLOBAL ghWaveOutHdr = 0;
WAVEHDR *glpWaveOutHdr = nullptr;
// Set by wfLoadBuffer together with gWaveOutFmtEx, only after all the data has been read.
DWORD gdwBytesToPlay = 0;
WAVEFORMATEX gWaveOutFmtEx = kInitialFormat;
HGLOBAL ghLeftData = 0;
short *gpLeftBuffer = nullptr;
HGLOBAL ghRightData = 0;
short *gpRightBuffer = nullptr;

int WaveErrHandler(int platformResult)
{
    switch (platformResult) {
    case MMSYSERR_NOERROR: return 0;
    case MMSYSERR_BADDEVICEID: return WaveErrBadDeviceId;
    case MMSYSERR_ALLOCATED: return WaveErrAllocated;
    case MMSYSERR_INVALHANDLE: return WaveErrInvalidHandle;
    case MMSYSERR_NODRIVER: return WaveErrNoDriver;
    case MMSYSERR_NOMEM: return WaveErrNoMemory;
    case MMSYSERR_NOTSUPPORTED: return WaveErrNotSupported;
    case WAVERR_BADFORMAT: return WaveErrBadFormat;
    case WAVERR_STILLPLAYING: return WaveErrStillPlaying;
    default: return WaveErrUnknown;
    }
}

WAVEFORMATEX wavoraPcmFormat(int channels, int rate, int bits)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = WORD(channels);
    format.nSamplesPerSec = DWORD(rate);
    format.nBlockAlign = WORD((channels * bits) / 8);
    // Uses the block align computed just above: 16-bit stereo at 44100 gives 4 bytes per frame and
    // 176400 bytes per second.
    format.nAvgBytesPerSec = DWORD(rate) * format.nBlockAlign;
    format.wBitsPerSample = WORD(bits);
    format.cbSize = 0;
    return format;
}

bool wavoraIsSupportedRate(int rate)
{
    // An int converts to double exactly, so the comparison needs no tolerance.
    for (double supported : kSupportedRates)
        if (rate == supported)
            return true;
    return false;
}

double wavoraNearestRate(double requestedRate)
{
    double best = kSupportedRates[0];
    double bestDistance = DBL_MAX;
    for (double rate : kSupportedRates) {
        // A request of 9512.5 is 1512.5 from both 8000 and 11025. The second distance is not
        // smaller, so 8000 stays.
        double distance = std::fabs(requestedRate - rate);
        // A NaN distance compares false, so it replaces the best: a NaN request ends on the last rate.
        if (!(distance >= bestDistance)) {
            best = rate;
            bestDistance = distance;
        }
    }
    return best;
}

int wavoraAllocBlockBytes(std::size_t bytes, HGLOBAL *handle, void **pointer)
{
    // Every block starts zeroed: what a device or a caller does not fill reads as 0, never as old memory.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, bytes);
    if (block == 0)
        return WaveErrNoMemory;
    void *locked = GlobalLock(block);
    // The caller's handle and pointer are still untouched here, so the new block must be freed or
    // it would leak.
    if (locked == nullptr) {
        GlobalFree(block);
        return WaveErrNoMemory;
    }
    *handle = block;
    *pointer = locked;
    return 0;
}

int wavoraResizeBlockBytes(std::size_t bytes, HGLOBAL *handle, void **pointer)
{
    // The block must be unlocked to be free to move, so addresses taken from the old pointer may
    // be stale afterwards. Bytes gained by growing are not zeroed, as the flags are 0.
    GlobalUnlock(*handle);
    HGLOBAL resized = GlobalReAlloc(*handle, bytes, 0);
    // A failed resize leaves the old block allocated, so it is locked again for continued use.
    if (resized == 0) {
        *pointer = GlobalLock(*handle);
        return WaveErrNoMemory;
    }
    *handle = resized;
    *pointer = GlobalLock(resized);
    return *pointer == nullptr ? WaveErrNoMemory : 0;
}

int wavoraReleaseBlockBytes(HGLOBAL *handle, void **pointer)
{
    if (*handle == 0)
        return 0;
    GlobalUnlock(*handle);
    // GlobalFree returns null on success and the handle on failure. The handle is cleared only on
    // success, which makes a second release harmless.
    if (GlobalFree(*handle) != 0)
        return WaveErrNoMemory;
    *handle = 0;
    *pointer = nullptr;
    return 0;
}
