// The analyser's markers: on each channel's spectrum, one or two markers that snap to peaks, commands that
// move the active one from peak to peak, and a readout of each one's frequency and level, the difference
// between them and the noise density at the active one. Off at start: the analyser then shows none.
#pragma once

#include "ui/userint.h"

// Markers shown on each channel's graph: 0 none (at start), 1 marker 1, 2 markers 1 and 2.
extern int markereCanal1;
extern int markereCanal2;
// The marker (1 or 2) that clicks, the arrow keys and the peak commands move on each channel.
extern int markerActivCanal1;
extern int markerActivCanal2;
// The channel (1 or 2) the commands act on when neither graph has the keyboard focus: the one used last.
extern int canalMarkere;

// What a channel's graph shows now: `numarBinuri` bins of the power spectrum of `lungimeBloc` samples
// windowed by `fereastra`, `hzPeBin` Hz and `xPeBin` graph x units apart, drawn in dBFS when `dbfs`.
struct SpectruMarkere {
    const double *putere;
    int numarBinuri;
    int lungimeBloc;
    double hzPeBin;
    double xPeBin;
    int fereastra;
    bool dbfs;
};

// After a channel's spectrum is drawn: its markers stay where they are and their readout is written anew.
void AfiseazaMarkere(int canal, const SpectruMarkere &spectru);

// Commands of the channel whose graph has the focus (else the one used last); control is not used.
BENCH_CALLBACK ComutaMarkereAnalizor(int panel, int control, int event, void *callbackData, int eventData1,
                                     int eventData2);
BENCH_CALLBACK ComutaMarkerDoiAnalizor(int panel, int control, int event, void *callbackData, int eventData1,
                                       int eventData2);
// The other marker becomes the active one (marker 2 coming on where it is off).
BENCH_CALLBACK SchimbaMarkerActivAnalizor(int panel, int control, int event, void *callbackData, int eventData1,
                                          int eventData2);
BENCH_CALLBACK VarfMaximAnalizor(int panel, int control, int event, void *callbackData, int eventData1,
                                 int eventData2);
BENCH_CALLBACK VarfStangaAnalizor(int panel, int control, int event, void *callbackData, int eventData1,
                                  int eventData2);
BENCH_CALLBACK VarfDreaptaAnalizor(int panel, int control, int event, void *callbackData, int eventData1,
                                   int eventData2);
// A graph's commit: with markers on, the marker a click placed snaps to the nearest peak.
BENCH_CALLBACK MarkerPlasatAnalizor(int panel, int control, int event, void *callbackData, int eventData1,
                                    int eventData2);
