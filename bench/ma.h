// The AM signal generator (panel "MA.uir"): a sine carrier modulated in amplitude by a sine, triangle or
// square, ordinary or with suppressed carrier, looped on the stereo output.
#pragma once

#include "generator.h"
#include "ui/userint.h"

// Panel "MA.uir", panel 1: the controls the program addresses by number.
constexpr int MA_FORMA_MODULATOARE = 3;
constexpr int MA_GRAPH_CANAL2 = 4;
constexpr int MA_FRECVENTA_PURTATOARE = 5;
constexpr int MA_AMPL_PURT = 7;
constexpr int MA_INDICE_MODULATIE = 8;
constexpr int MA_FACTOR_UMPLERE = 9;
constexpr int MA_GRAPH_CANAL1 = 10;
constexpr int MA_FRECVENTA_MODULATOARE = 11;
constexpr int MA_ASC_CANAL1 = 12;
constexpr int MA_MSAUP = 13;
constexpr int MA_PURTATOARE_SUPRIMATA = 14;
constexpr int MA_ASC_CANAL2 = 15;
// Controls reached only through their callbacks.
constexpr int MA_TIMER_GEN = 16;
constexpr int MA_TIMER_AFIS = 17;
constexpr int MA_START_STOP = 18;
constexpr int MA_ON_OFF = 19;
// Text indicator: "Running", "No output" or "Stopped".
constexpr int MA_STARE = 20;
// Text indicator: the carrier amplitude in volts when output channel 2 is calibrated (else empty).
constexpr int MA_VOLTI_PURT = 21;
// Text indicator: while it runs, why the output is not delivering (else empty).
constexpr int MA_STARE_IESIRE = 22;
// Text indicator: the resolution chosen ("8 bits").
constexpr int MA_REZOLUTIE = 90;

// Buffers of the modulation generators, shared by the AM and the FM/PM generator.
extern double modulatoare[NumarEsantioaneGenerare];     // modulating signal
extern double semnal_modulat[NumarEsantioaneGenerare];  // modulated signal
extern double purtatoare[NumarEsantioaneGenerare];      // AM carrier

extern int MAEnable;
extern int numarIteratiiGenerareMA;
extern int handleGraphCanalMA1, handleGraphCanalMA2;
extern int ascMA1, ascMA2;
extern int msaup;  // channel-1 source: 0 the modulating signal, non-zero the carrier

// Reads and quantises both frequencies, then fills purtatoare, the modulating and the modulated buffer.
// A shape other than sine (0), triangle (1) or square (2, with the duty factor in percent) leaves the
// buffers as they were.
void PregatireSemnalMAGenerare(int forma, double *modulatoareBuffer, double *modulatBuffer, double factorUmplere);
// Shows the AM generator's state on its panel (see ArataStareaGenerarii).
void ArataStareaMA();

BENCH_CALLBACK SeteazaFrecventaModulatoareiMA(int panel, int control, int event, void *callbackData,
                                              int eventData1, int eventData2);
BENCH_CALLBACK SeteazaFrecventaPurtatoareiMA(int panel, int control, int event, void *callbackData,
                                             int eventData1, int eventData2);
BENCH_CALLBACK SeteazaAmplPurtMA(int panel, int control, int event, void *callbackData, int eventData1,
                                 int eventData2);
BENCH_CALLBACK SeteazaIndiceModulatieMA(int panel, int control, int event, void *callbackData, int eventData1,
                                        int eventData2);
BENCH_CALLBACK SeteazaFactorUmplereMA(int panel, int control, int event, void *callbackData, int eventData1,
                                      int eventData2);
BENCH_CALLBACK SeteazaFormaModulatoareiMA(int panel, int control, int event, void *callbackData,
                                          int eventData1, int eventData2);
BENCH_CALLBACK StartStopGenMA(int panel, int control, int event, void *callbackData, int eventData1,
                              int eventData2);
BENCH_CALLBACK CallTimeGenMA(int panel, int control, int event, void *callbackData, int eventData1,
                             int eventData2);
BENCH_CALLBACK CallTimerAfisGenMA(int panel, int control, int event, void *callbackData, int eventData1,
                                  int eventData2);
BENCH_CALLBACK OnOffMA(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
