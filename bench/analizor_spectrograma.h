// The analyser's spectrogram of each channel, a view switched on from the panel: every spectrum a channel
// draws becomes a row (its power in dBFS), kept for the last 30 seconds and drawn as a waterfall under the
// channel's graph, on its frequency axis, in colours from a floor to a ceiling; a frozen channel's
// spectrogram holds too. Saved as CSV; the panel's picture shows it.
#pragma once

#include "ui/userint.h"

class SpectrogramRows;

// Seconds of spectra each channel's spectrogram keeps.
constexpr double ISTORIE_SPECTROGRAMA = 30.0;

// At the start of each display tick: reads the switch (rows are taken only while it is on, and afresh each
// time it is switched on), shows or hides both spectrograms and gives each its floor and ceiling.
void PregatesteSpectrograme(void);
// A channel (1 or 2) drew a new spectrum of `lungime` points: its power (full scale², `binuri` bins, in dBFS
// under the window chosen now), from frames ending before frame `cadruDupa` of the recording. Taken while
// switched on.
void AdaugaLaSpectrograma(int canal, const double *putere, int binuri, int lungime, long long cadruDupa);
// At the end of each display tick: draws the rows that came.
void AfiseazaSpectrograme(void);

// A channel's rows (its spectrogram's data).
const SpectrogramRows *RanduriSpectrograma(int canal);

// Both channels' rows as CSV: for each channel that has rows, a line "channel N time (s)" with the
// frequencies of its bins (Hz), then one line per row, oldest first: the time its frames end at (seconds of
// the recording) and its dBFS. 0, or after one line on stderr -1 when there are no rows or the file cannot
// be written.
int SalveazaSpectrogramaCsv(const char *cale);

// The File menu's command: asks for a file, then saves.
BENCH_CALLBACK SalveazaCsvSpectrograma(int panel, int control, int event, void *callbackData, int eventData1,
                                       int eventData2);
// The View menu's command: switches the spectrogram on or off.
BENCH_CALLBACK ComutaSpectrograma(int panel, int control, int event, void *callbackData, int eventData1,
                                  int eventData2);
