// Saving the oscilloscope's trace: the block the screen shows, or every frame recorded of a screen longer
// than a block (kept when it is drawn, so a frozen or untriggered screen is saved as it stands), as a WAV
// file in the recording's own format (2 channels, the bits it was acquired in, 44100 frames per second,
// through Wavora's WAV writer) or as CSV: each sample's time in s on the screen (from the block's first
// sample for a block) and each channel in full scale, and the math trace when it is on, after a header
// line. The WAV file holds the two channels only.
#pragma once

#include "ui/userint.h"

// Keeps the block in the acquisition buffers as the one shown; the display calls it whenever it draws.
void RetineBlocAfisat(void);
// Keeps a screen longer than a block as the one shown: `cadre` samples of each channel, the first the
// recording's frame `primulCadru`, at `primulTimp` s from the screen's left edge.
void RetineEcranAfisat(const double *canal1, const double *canal2, int cadre, double primulCadru, double primulTimp);

// Both return 0, or after one line on stderr -1 when no trace has been shown yet or the file cannot be
// written.
int SalveazaBlocAfisatWav(const char *cale);
int SalveazaBlocAfisatCsv(const char *cale);

// The File menu's commands: ask for a file, then save (a failure is also shown in a message box).
BENCH_CALLBACK SalveazaWavOsc(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
BENCH_CALLBACK SalveazaCsvOsc(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
