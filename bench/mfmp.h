// The FM/PM signal generator (panel "MF_MP.uir"): a cosine carrier modulated in frequency or in phase by
// a sine, looped on the stereo output, with the modulation index shown.
#pragma once

#include "ui/userint.h"

// Panel "MF_MP.uir", panel 1: the controls the program addresses by number.
constexpr int MFMP_GRAPH_CANAL2 = 3;
constexpr int MFMP_FRECVENTA_PURTATOARE = 4;
constexpr int MFMP_AMPL_PURT = 6;
constexpr int MFMP_KFKPHI = 7;
constexpr int MFMP_AMPL_MOD = 8;
constexpr int MFMP_INDICE_MODULATIE = 9;
constexpr int MFMP_GRAPH_CANAL1 = 10;
constexpr int MFMP_FRECVENTA_MODULATOARE = 11;
constexpr int MFMP_ASC_CANAL1 = 12;
constexpr int MFMP_MF_MP = 13;
constexpr int MFMP_ASC_CANAL2 = 14;
// Controls reached only through their callbacks.
constexpr int MFMP_TIMER_GEN = 15;
constexpr int MFMP_TIMER_AFIS = 16;
constexpr int MFMP_START_STOP = 17;
constexpr int MFMP_ON_OFF = 18;
// Text indicator: "Running", "No output" or "Stopped".
constexpr int MFMP_STARE = 19;
// Text indicators: the carrier (channel 2) and modulating (channel 1) amplitudes in volts when those
// output channels are calibrated (else empty).
constexpr int MFMP_VOLTI_PURT = 20;
constexpr int MFMP_VOLTI_MOD = 21;
// Text indicator: while it runs, why the output is not delivering (else empty).
constexpr int MFMP_STARE_IESIRE = 22;
// Text indicator: the resolution chosen ("8 bits").
constexpr int MFMP_REZOLUTIE = 90;

// The value of 2 pi this generator uses in the index and in the carrier phase.
constexpr double DoiPiMFMP = 6.2831852;

extern int MFMPEnable;
extern int numarIteratiiGenerareMFMP;
extern int handleGraphCanalMFMP1, handleGraphCanalMFMP2;
extern int ascMFMP1, ascMFMP2;

// Reads and quantises both frequencies, computes and shows the index, then fills the modulating sine
// (starting at 270 degrees in FM, 0 in PM) and Ac * cos(2 pi fc t + index * modulating), with t running
// in steps of one sample so the loop has no seam. Only the sine shape (0) exists; the duty factor is not
// used.
void PregatireSemnalMFMPGenerare(int forma, double *modulatoareBuffer, double *modulatBuffer, double factorUmplere);
// Shows the FM/PM generator's state on its panel (see ArataStareaGenerarii).
void ArataStareaMFMP();

BENCH_CALLBACK SeteazaFrecventaModulatoareiMFMP(int panel, int control, int event, void *callbackData,
                                                int eventData1, int eventData2);
BENCH_CALLBACK SeteazaFrecventaPurtatoareiMFMP(int panel, int control, int event, void *callbackData,
                                               int eventData1, int eventData2);
BENCH_CALLBACK SeteazaAmplPurtMFMP(int panel, int control, int event, void *callbackData, int eventData1,
                                   int eventData2);
BENCH_CALLBACK SeteazaAmplModMFMP(int panel, int control, int event, void *callbackData, int eventData1,
                                  int eventData2);
BENCH_CALLBACK SeteazaKFKPHI(int panel, int control, int event, void *callbackData, int eventData1,
                             int eventData2);
BENCH_CALLBACK StartStopGenMFMP(int panel, int control, int event, void *callbackData, int eventData1,
                                int eventData2);
BENCH_CALLBACK CallTimeGenMFMP(int panel, int control, int event, void *callbackData, int eventData1,
                               int eventData2);
BENCH_CALLBACK CallTimerAfisGenMFMP(int panel, int control, int event, void *callbackData, int eventData1,
                                    int eventData2);
BENCH_CALLBACK OnOffMFMP(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
