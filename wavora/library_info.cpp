// The library's version and the English text of each status code.
#include "Wavora.h"

// Answers from compile-time constants and string literals alone, touching no device and no shared
// state. The version calls return the macros of Wavora.h, and the status call is a single switch
// from code to text. These calls can therefore be made at any time, before a device is opened or
// after one has failed.
int wvVersion(void) { return WAVORA_VERSION; }

const char *wvVersionText(void) { return WAVORA_VERSION_STRING; }

// The result points to a string literal: it stays valid for the whole run, and the caller must
// neither free nor change it. A code added to the header needs its own case here, or it falls to
// the default text.
const char *wvStatusText(int status)
{
    switch (status) {
    case 0: return "success";
    case WaveErrBadParam: return "invalid argument";
    case WaveErrBadFormat: return "sound format not supported by the device";
    case WaveErrBadDeviceId: return "no such sound device";
    case WaveErrAllocated: return "sound device in use";
    case WaveErrNoDriver: return "no driver for the sound device";
    case WaveErrNoMemory: return "out of memory";
    case WaveErrInvalidHandle: return "invalid device handle";
    case WaveErrStillPlaying: return "a block is still playing or recording";
    case WaveErrInputOpen: return "input device already open";
    case WaveErrOutputOpen: return "output device already open";
    case WaveErrInputClosed: return "input device not open";
    case WaveErrOutputClosed: return "output device not open";
    case WaveErrBadTask: return "not the current block's task";
    case WaveErrNoFrames: return "no frames recorded";
    case WaveErrSoundFailed: return "the sound did not play";
    case WaveErrNothingRecorded: return "nothing recorded to save";
    case WaveErrFileCreate: return "cannot create the WAV file";
    case WaveErrChunkCreate: return "cannot start a chunk of the WAV file";
    case WaveErrFileWrite: return "cannot write the WAV file";
    case WaveErrChunk: return "WAV file chunk missing or malformed";
    case WaveErrFileClose: return "cannot close the WAV file";
    case WaveErrFileOpen: return "cannot open the WAV file";
    case WaveErrFileRead: return "WAV file shorter than its data chunk declares";
    case WaveErrNotPcm: return "WAV file is not PCM";
    case WaveErrNoRawBuffer: return "no sample block to convert";
    case WaveErrNoFramesOut: return "no frames to play";
    case WaveErrNotSupported: return "operation not supported by the device";
    case WaveErrNoPitch: return "the output device cannot change pitch";
    case WaveErrNoPlayRate: return "the output device cannot change playback rate";
    case WaveErrNoVolume: return "the output device has no volume control";
    case WaveErrDeviceStopped: return "device stopped";
    // A known code with its own text, distinct from the default below, which answers numbers that
    // have no case.
    case WaveErrUnknown: return "unknown sound device error";
    // Keeps the result non-null for every int, so callers can print it unchecked.
    default: return "unknown status";
    }
}
