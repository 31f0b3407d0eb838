// The sound card through ALSA: one PCM, named by the device choice, opened per wave device.
#pragma once

#include "../backend.h"

extern const WaveBackend gAlsaBackend;

// True when ALSA's "default" opens for playback, within the open's deadline: a sound card, or a sound
// server (PipeWire, PulseAudio) behind it on a machine that may have no card at all.
bool alsaDefaultOpens();
