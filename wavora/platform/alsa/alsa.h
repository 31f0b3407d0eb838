// The sound card through ALSA: one PCM, named by the device choice, opened per wave device.
#pragma once

#include "../backend.h"

extern const WaveBackend gAlsaBackend;

// True when ALSA sees at least one sound card.
bool alsaMachineHasCard();
