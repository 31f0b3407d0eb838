// The oscilloscope's reference traces: what the screen shows (both channels and the math trace) stored in
// one of two memories, each drawn under the live traces in its own dimmed colour while it is shown, kept
// beside the settings and saved or loaded as CSV (referinte.h). Each trace is kept as time in seconds from
// the screen's left edge and its values (FS; the math trace in its own unit), so it is drawn against the
// axes of its channel as they are when it is shown.
#pragma once

#include "referinte.h"
#include "ui/userint.h"

enum TraseuEcran { TRASEU_CANAL1, TRASEU_CANAL2, TRASEU_MATH, TRASEE_ECRAN };

// The screen as it is drawn: IncepeEcranAfisat empties it (each drawing; `inTimp` 0 for X-Y, where nothing
// can be stored and no reference is drawn) and the drawing adds each trace it draws to TraseuAfisat, x the
// time in s from the screen's left edge. `produsMath`: the math trace is a product, in FS².
void IncepeEcranAfisat(int produsMath, int inTimp);
Curba &TraseuAfisat(int traseu);

// How a kind of trace is drawn now: x = time in s × factorTimp on axaX, y = a × value + b on axaY.
struct AxeTraseu {
    int axaX, axaY;
    double factorTimp, a, b;
};
// Draws every shown memory's traces, each against its kind's axes (right after the drawing deleted every
// plot). A memory stored, shown, hidden, cleared or loaded later is drawn again on those axes at once, so a
// frozen screen shows the change too.
void AfiseazaReferinteOsc(const AxeTraseu axe[TRASEE_ECRAN]);

// Memory 1 or 2. Storing needs a Y-T screen drawn (0, else -1 after one line on stderr). Each change is kept.
int StocheazaReferintaOsc(int memorie);
void StergeReferintaOsc(int memorie);
void ArataReferintaOsc(int memorie, int afisata);
int ReferintaOscAfisata(int memorie);
// The traces a memory holds (empty ones for a trace it lacks), and whether its math trace is a product.
const Curba *ReferintaOsc(int memorie, int *produsMath);
// The memories' files (referinte.h).
extern MemoriiReferinta memoriiOsciloscop;

// The Reference menu's commands, for memory 1 and memory 2.
BENCH_CALLBACK StocheazaReferinta1Osc(int panel, int control, int event, void *callbackData, int eventData1,
                                      int eventData2);
BENCH_CALLBACK StocheazaReferinta2Osc(int panel, int control, int event, void *callbackData, int eventData1,
                                      int eventData2);
BENCH_CALLBACK ArataReferinta1Osc(int panel, int control, int event, void *callbackData, int eventData1,
                                  int eventData2);
BENCH_CALLBACK ArataReferinta2Osc(int panel, int control, int event, void *callbackData, int eventData1,
                                  int eventData2);
BENCH_CALLBACK StergeReferinta1Osc(int panel, int control, int event, void *callbackData, int eventData1,
                                   int eventData2);
BENCH_CALLBACK StergeReferinta2Osc(int panel, int control, int event, void *callbackData, int eventData1,
                                   int eventData2);
BENCH_CALLBACK SalveazaReferinta1Osc(int panel, int control, int event, void *callbackData, int eventData1,
                                     int eventData2);
BENCH_CALLBACK SalveazaReferinta2Osc(int panel, int control, int event, void *callbackData, int eventData1,
                                     int eventData2);
BENCH_CALLBACK IncarcaReferinta1Osc(int panel, int control, int event, void *callbackData, int eventData1,
                                    int eventData2);
BENCH_CALLBACK IncarcaReferinta2Osc(int panel, int control, int event, void *callbackData, int eventData1,
                                    int eventData2);
