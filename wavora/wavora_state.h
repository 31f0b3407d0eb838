// Wavora's process-wide device state, the mapping of platform results to status codes, and the helpers
// every operation uses to hold its movable blocks.
#pragma once

#include "Wavora.h"
#include "platform/waveaudio.h"

#include <chrono>

// Input side.
extern int gbWaveInOpened;
extern HWAVEIN ghWaveInDevice;
extern HGLOBAL ghWaveInRawData;
extern unsigned char *glpRawDataInBuffer;
extern HGLOBAL ghWaveInHdr;
extern WAVEHDR *glpWaveInHdr;
extern DWORD gdwBytesRecorded;
extern WAVEFORMATEX gWaveInFmtEx;

// Output side.
extern int gbWaveOutOpened;
extern HWAVEOUT ghWaveOutDevice;
extern HGLOBAL ghWaveOutRawData;
extern unsigned char *glpRawDataOutBuffer;
extern HGLOBAL ghWaveOutHdr;
extern WAVEHDR *glpWaveOutHdr;
extern DWORD gdwBytesToPlay;
extern WAVEFORMATEX gWaveOutFmtEx;
extern HGLOBAL ghLeftData;
extern short *gpLeftBuffer;
extern HGLOBAL ghRightData;
extern short *gpRightBuffer;

// Maps a platform result to a status code.
int WaveErrHandler(int platformResult);

// The 18-byte PCM format record for channels, rate and bits.
WAVEFORMATEX wavoraPcmFormat(int channels, int rate, int bits);

// The supported rates are 8000, 11025, 22050 and 44100 frames per second.
bool wavoraIsSupportedRate(int rate);
// The supported rate nearest a requested one; a tie goes to the lower rate.
double wavoraNearestRate(double requestedRate);

// Movable blocks held locked by the library. Each returns 0 or WaveErrNoMemory; on failure the handle and
// pointer keep what they held. Release sets both to 0 (a block not held is skipped and gives 0); resize
// unlocks, resizes keeping the contents, and locks again.
template <typename T> int wavoraAllocBlock(std::size_t bytes, HGLOBAL *handle, T **pointer);
template <typename T> int wavoraResizeBlock(std::size_t bytes, HGLOBAL *handle, T **pointer);
template <typename T> int wavoraReleaseBlock(HGLOBAL *handle, T **pointer);

int wavoraAllocBlockBytes(std::size_t bytes, HGLOBAL *handle, void **pointer);
int wavoraResizeBlockBytes(std::size_t bytes, HGLOBAL *handle, void **pointer);
int wavoraReleaseBlockBytes(HGLOBAL *handle, void **pointer);

template <typename T> int wavoraAllocBlock(std::size_t bytes, HGLOBAL *handle, T **pointer)
{
    void *bytesPointer = *pointer;
    int status = wavoraAllocBlockBytes(bytes, handle, &bytesPointer);
    *pointer = static_cast<T *>(bytesPointer);
    return status;
}
template <typename T> int wavoraResizeBlock(std::size_t bytes, HGLOBAL *handle, T **pointer)
{
    void *bytesPointer = *pointer;
    int status = wavoraResizeBlockBytes(bytes, handle, &bytesPointer);
    *pointer = static_cast<T *>(bytesPointer);
    return status;
}
template <typename T> int wavoraReleaseBlock(HGLOBAL *handle, T **pointer)
{
    void *bytesPointer = *pointer;
    int status = wavoraReleaseBlockBytes(handle, &bytesPointer);
    *pointer = static_cast<T *>(bytesPointer);
    return status;
}

// Writes an out-argument the caller may have left null.
template <typename T> void wavoraStore(T *out, T value)
{
    if (out != nullptr)
        *out = value;
}

// WaveErrDeviceStopped while the side is open on a device that has stopped for good, else 0.
int wavoraInputStopped();
int wavoraOutputStopped();

// Waits for the current input block until the device marks it done, writing the frames recorded. Gives up
// with WaveErrUnknown, leaving the block current, once the block is overdue by far (a stalled or vanished
// device): after wavoraInputPatience(frames).
int wavoraAwaitInputBlock(int task, int *framesRecorded);
std::chrono::milliseconds wavoraInputPatience(int frames);

// Bytes of a block of frames on the open input device, or 0 when the count is not a usable block size.
std::size_t wavoraInputBlockBytes(int frames);
// Hands back and releases the block a wiStart left current, if any.
int wavoraReleaseCurrentInputBlock();

// Continuous recording (continuous_record.cpp): 1 while its ring of blocks is queued on the input device.
extern int gbWaveInContinuous;
// wiRecord while the continuous recording runs: the next block of it, waiting for it as long as a block
// may take; frames must be the ring's block length (else WaveErrBadParam).
int wavoraRecordFromContinuous(int frames, int *framesRecorded, short *left, short *right);
// Releases the ring once the device no longer holds its blocks (the input was reset or closed).
int wavoraReleaseContinuous();
