// A scripted wave backend for tests of code above the wave devices (Wavora's logic, its status mapping and
// its output controls). Install it, choose which operations it refuses and with which platform result,
// and read back what it was asked. Otherwise it is an immediate device:
// - a recorded block fills at once with the record pattern (repeated) when recording starts, or when it is
//   queued on a started input; with setRecordCompletes(false) blocks stay queued, unfilled;
// - a played block is done as soon as it is written (its loops counted in the position), or with
//   setPlayCompletes(false) stays playing until a reset;
// - capabilities: name "Scripted device", driver version 0x0100, formats 0xFFF, the chosen channel count
//   and support bits.
// Every call to install() starts from these defaults with all counters at zero; remove() puts the
// production choice (WAVORA_DEVICE) back. Use it from the test's thread only.
// The sound player (sndPlaySoundA) plays through an output device of its own on the same backend: its
// opens, writes and resets count on the output side, and a synchronous sound waits for ever when played
// blocks are set to stay playing.
#pragma once

#include "platform/backend.h"

#include <vector>

namespace scripted {

enum class Op {
    Caps,             // waveInGetDevCapsA / waveOutGetDevCapsA
    Open,             // waveInOpen / waveOutOpen
    Prepare,          // wave*PrepareHeader
    Unprepare,        // wave*UnprepareHeader
    Queue,            // waveInAddBuffer / waveOutWrite
    Start,            // waveInStart / waveOutRestart
    Stop,             // waveInStop / waveOutPause
    Reset,            // wave*Reset
    Close,            // wave*Close
    GetPosition,      // waveOutGetPosition
    SetPitch,         // waveOutSetPitch (supported by this backend unless refused)
    SetPlaybackRate,  // waveOutSetPlaybackRate
    SetVolume,        // waveOutSetVolume
    GetVolume,        // waveOutGetVolume
    Count
};

void install();
void remove();

// From now on `op` on `side` returns `result` (0 accepts it again). A refused operation changes nothing.
void refuse(WaveDirection side, Op op, MMRESULT result);

// How often `op` was called on `side` since install(), refused calls included. The common layer's own
// checks come first: a call it rejects (bad handle, null header...) never reaches the backend.
int calls(WaveDirection side, Op op);

// The words sent to waveOutSetPitch, waveOutSetPlaybackRate or waveOutSetVolume, in order, refused ones
// included.
std::vector<DWORD> words(Op op);

void setRecordPattern(const std::vector<BYTE> &pattern);  // default {0x80}
void setRecordCompletes(bool atOnce);                     // default true
void setPlayCompletes(bool atOnce);                       // default true
void setSupport(DWORD supportBits);  // default WAVECAPS_PITCH | WAVECAPS_PLAYBACKRATE | WAVECAPS_VOLUME
void setChannels(WORD channels);     // default 2
void setVolumeWord(DWORD volume);    // the word waveOutGetVolume reports; default 0xFFFFFFFF

// Stops the side's device for good, as a backend whose device vanished does (waveStreamFail with
// `reason`, e.g. "stopped (No such device)"): the stream last opened on that side and not yet closed.
// False when no stream of that side is open.
bool failDevice(WaveDirection side, const char *reason);

}  // namespace scripted
