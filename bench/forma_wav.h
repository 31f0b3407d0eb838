// A WAV file as the function generator's arbitrary waveform: the file's first channel, all of it, is one
// period, resampled (linear interpolation, no filtering) to the whole number of periods the channel's
// frequency puts in the 2048-sample buffer, and scaled by the channel's amplitude. Files it cannot use are
// refused with the reason, on the panel and in one line on stderr.
#pragma once

#include "ui/userint.h"

// The longest file taken as one period, in frames.
constexpr int CadreMaximeFormaWav = 1 << 20;

// Loads the file as channel `canal`'s (1 or 2) waveform and selects "WAV file" on the channel's ring; the
// panel shows the file or why it was refused. 0, or -1 when refused (the channel keeps what it had).
int IncarcaFormaWav(int canal, const char *cale);

// Fills a buffer with channel `canal`'s file waveform: `perioade` periods in 2048 samples, peak scaled by
// `amplitudine`. Silence when the channel has no file.
void PregatesteFormaWav(int canal, double amplitudine, int perioade, double *buffer);

// The File menu's commands: ask for a file, then load it.
BENCH_CALLBACK IncarcaFormaWavCanal1(int panel, int control, int event, void *callbackData, int eventData1,
                                     int eventData2);
BENCH_CALLBACK IncarcaFormaWavCanal2(int panel, int control, int event, void *callbackData, int eventData1,
                                     int eventData2);
