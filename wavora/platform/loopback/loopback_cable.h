// The cable's clock and wiring: streams join it on open and leave it on close; a clock thread, running
// while any stream is joined, moves frames in real time from the outputs into the inputs.
#pragma once

#include "../backend.h"

// Lowest and highest rates the cable runs at.
constexpr DWORD kCableMinRate = 1000;
constexpr DWORD kCableMaxRate = 192000;

// Joins a stream at the cable's present instant; the first one starts the clock.
MMRESULT cableConnect(WaveStream *stream);
// Takes the stream off the cable; once this returns the clock no longer touches it. The last one stops
// the clock and joins its thread.
void cableDisconnect(WaveStream *stream);
