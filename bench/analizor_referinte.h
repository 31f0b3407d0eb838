// The analyser's reference spectra: both channels' spectra as shown stored in one of two memories, each
// drawn over its channel's live spectrum in the memory's dimmed colour while it is shown, kept beside the
// settings and saved or loaded as CSV (referinte.h). A memory holds each channel's bins as frequency in Hz
// and level in dBFS, the scale that does not depend on the window, so it is drawn right on a graph of
// another FFT length, window or power scale (and each channel keeps its own bins: a frozen channel may
// show another length than the other).
#pragma once

#include "referinte.h"
#include "ui/userint.h"

// Draws each shown memory over its channel's graph, in the units the graph shows (the display tick's end).
void AfiseazaReferinteSpectre(void);

// Memory 1 or 2. Storing needs both channels' spectra drawn (0, else -1 after one line on stderr).
int StocheazaReferintaAnalizor(int memorie);
void StergeReferintaAnalizor(int memorie);
void ArataReferintaAnalizor(int memorie, int afisata);
int ReferintaAnalizorAfisata(int memorie);
// The spectra a memory holds: channel 1's and channel 2's, x in Hz and y in dBFS.
const Curba *ReferintaAnalizor(int memorie);
extern MemoriiReferinta memoriiAnalizor;

BENCH_CALLBACK StocheazaReferinta1Analizor(int panel, int control, int event, void *callbackData, int eventData1,
                                           int eventData2);
BENCH_CALLBACK StocheazaReferinta2Analizor(int panel, int control, int event, void *callbackData, int eventData1,
                                           int eventData2);
BENCH_CALLBACK ArataReferinta1Analizor(int panel, int control, int event, void *callbackData, int eventData1,
                                       int eventData2);
BENCH_CALLBACK ArataReferinta2Analizor(int panel, int control, int event, void *callbackData, int eventData1,
                                       int eventData2);
BENCH_CALLBACK StergeReferinta1Analizor(int panel, int control, int event, void *callbackData, int eventData1,
                                        int eventData2);
BENCH_CALLBACK StergeReferinta2Analizor(int panel, int control, int event, void *callbackData, int eventData1,
                                        int eventData2);
BENCH_CALLBACK SalveazaReferinta1Analizor(int panel, int control, int event, void *callbackData, int eventData1,
                                          int eventData2);
BENCH_CALLBACK SalveazaReferinta2Analizor(int panel, int control, int event, void *callbackData, int eventData1,
                                          int eventData2);
BENCH_CALLBACK IncarcaReferinta1Analizor(int panel, int control, int event, void *callbackData, int eventData1,
                                         int eventData2);
BENCH_CALLBACK IncarcaReferinta2Analizor(int panel, int control, int event, void *callbackData, int eventData1,
                                         int eventData2);
