// Saving the analyser's spectra as CSV: frequency in Hz, then each channel's power as its graph shows it
// (dBFS, or full scale² on the Lin/Log scale), one row per bin drawn (of the longer spectrum, where a frozen
// channel shows a shorter one), after a header line naming the units.
#pragma once

#include "ui/userint.h"

// 0, or after one line on stderr -1 when no spectrum has been drawn yet or the file cannot be written.
int SalveazaSpectreCsv(const char *cale);

// The File menu's command: asks for a file, then saves.
BENCH_CALLBACK SalveazaCsvAnalizor(int panel, int control, int event, void *callbackData, int eventData1,
                                   int eventData2);
