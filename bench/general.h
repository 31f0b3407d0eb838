// The instrument shell: panel handles, hidden flags and task handles shared by every instrument, the main
// panel's controls, and the launch and quit callbacks.
#pragma once

#include "ui/userint.h"

// Main panel "general.uir", panel 1.
constexpr int GENERAL_GENERATOR = 3;
constexpr int GENERAL_MA = 4;
constexpr int GENERAL_MIA = 5;
constexpr int GENERAL_OSCILOSCOP = 6;
constexpr int GENERAL_ANALIZOR = 7;
constexpr int GENERAL_MFMP = 8;
// The generation launchers share one output device, so they are dimmed and undimmed together, in this order.
constexpr int GENERATION_LAUNCHERS[] = {GENERAL_MFMP, GENERAL_MA, GENERAL_GENERATOR, GENERAL_MIA};
constexpr int GENERAL_QUIT = 9;  // not addressed by the program; numbered for the panel's close box
constexpr int GENERAL_INPUT_DEVICE = 10;   // text: the sound input device in use, or why it cannot open
constexpr int GENERAL_OUTPUT_DEVICE = 11;  // text: the sound output device in use, or why it cannot open
constexpr int GENERAL_INPUT_LIST = 12;     // ring: the input devices to choose from
constexpr int GENERAL_OUTPUT_LIST = 13;    // ring: the output devices to choose from
constexpr int GENERAL_DEVICE_NOTE = 14;    // text: which devices the command line or WAVORA_DEVICE chose
constexpr int GENERAL_DEVICE_TIMER = 15;   // timer: keeps the two device texts up to date
constexpr int GENERAL_RECONNECT = 16;      // command: Reconecteaza
constexpr int GENERAL_REZOLUTIE = 90;      // ring: the resolution, 8 bits (item 0) or 16 bits (item 1)

// Panel handles: 0 until loaded, negative after a failed load.
extern int bench;
extern int generator;
extern int analizor;
extern int osciloscop;
extern int ma;
extern int mfmp;
extern int mia;

// 1 while a loaded panel is hidden by its close command.
extern int panelGeneratorIsHided;
extern int panelAnalizorIsHided;
extern int panelOsciloscopIsHided;
extern int panelMAIsHided;
extern int panelMFMPIsHided;
extern int panelMIAIsHided;

// Task handles of the continuous output and of the recording (the latter never set, so always 0).
extern int IDTaskGenerare;
extern int IDTaskAchizitie;

// The program's start-up, called by the process entry: reads the command line, starts the run-time, loads
// and shows the main panel and runs the main event loop. Returns -1 when the run-time or the main panel
// cannot be started, 0 after the quit command, or at once what the command line asks (--help, --version:
// 0; an option not understood: 2).
int benchMain(int argc, char *argv[]);

BENCH_CALLBACK CallGen(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
BENCH_CALLBACK CallSpec(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
BENCH_CALLBACK CallOsc(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
BENCH_CALLBACK CallMA(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
BENCH_CALLBACK CallMFMP(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
BENCH_CALLBACK CallMIA(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
BENCH_CALLBACK CallQUIT(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
