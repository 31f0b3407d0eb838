// The two-channel spectrum analyser on the stereo input: its panel's controls, its work buffers and scale
// states, and its timer, scale and close callbacks.
#pragma once

#include "osciloscop.h"
#include "ui/userint.h"

// Panel "analizor.uir", panel 1.
constexpr int ANALIZOR_GRAPH_CANAL2 = 3;            // graph with cursor 1: spectrum of channel 2
constexpr int ANALIZOR_GRAPH_CANAL1 = 4;            // graph with cursor 1: spectrum of channel 1
constexpr int ANALIZOR_AFIS_CANAL1 = 5;             // switch: nonzero freezes channel 1's spectrum
constexpr int ANALIZOR_AFIS_CANAL2 = 6;             // switch: nonzero freezes channel 2's spectrum
constexpr int ANALIZOR_CURSOR_Y_CANAL2 = 7;         // indicator: spectrum value at channel 2's cursor
constexpr int ANALIZOR_CURSOR_FRECVENTA_CANAL2 = 8; // indicator: frequency at channel 2's cursor, Hz
constexpr int ANALIZOR_CURSOR_Y_CANAL1 = 9;         // indicator: spectrum value at channel 1's cursor
constexpr int ANALIZOR_CURSOR_FRECVENTA_CANAL1 = 10; // indicator: frequency at channel 1's cursor, Hz
constexpr int ANALIZOR_LINLOG_CANAL1 = 11;          // command: SetLinLog1
constexpr int ANALIZOR_LINLOG_CANAL2 = 12;          // command: SetLinLog2
constexpr int ANALIZOR_TIMER_ACHIZ = 13;            // timer: CallTimerAchizAnalizor
constexpr int ANALIZOR_TIMER_AFIS = 14;             // timer: CallTimerAfisAnalizor
constexpr int ANALIZOR_ON_OFF = 15;                 // command: OnOffAnalizor

// Bins drawn per channel: 0 Hz up to 1023 x 44100 / 2048 Hz.
constexpr int NUMAR_BINURI_AFISATE = 1024;

// Work buffer of each channel: the windowed copy of the latest block, then its power spectrum.
extern double bufferAchizSpectruCanal1[LUNGIME_BLOC];
extern double bufferAchizSpectruCanal2[LUNGIME_BLOC];
// Last value read from each channel's freeze switch.
extern int afisCanal1;
extern int afisCanal2;
// Scale of each channel's graph: 0 logarithmic, 1 linear.
extern int linLogCanal1;
extern int linLogCanal2;
// Handle of the spectrum plot on each graph; -1 before the first plot.
extern int handleGraphAnalizorCanal1;
extern int handleGraphAnalizorCanal2;

BENCH_CALLBACK CallTimerAchizAnalizor(int panel, int control, int event, void *callbackData, int eventData1,
                                      int eventData2);
BENCH_CALLBACK CallTimerAfisAnalizor(int panel, int control, int event, void *callbackData, int eventData1,
                                     int eventData2);
BENCH_CALLBACK SetLinLog1(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
BENCH_CALLBACK SetLinLog2(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
BENCH_CALLBACK OnOffAnalizor(int panel, int control, int event, void *callbackData, int eventData1,
                             int eventData2);
