// The sound card through ALSA: one PCM (WAVORA_DEVICE, or "default") opened per wave device.
#pragma once

#include "../backend.h"

extern const WaveBackend gAlsaBackend;
