// The loopback cable: an in-process sound card, clocked in real time, whose input hears what its outputs
// play (converted to the input's format when the formats differ).
#pragma once

#include "../backend.h"

extern const WaveBackend gLoopbackBackend;
