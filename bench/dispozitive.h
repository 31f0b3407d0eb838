// The main panel's sound devices: for input and output, a list to choose from (read each time it opens;
// at start-up it holds only the chosen device), the device in use or why it is not delivering (stopped, or
// cannot be opened), a note when the command line or WAVORA_DEVICE chose a device for this run, a
// Reconnect command and the resolution both open in. A choice reopens its direction at once and is
// remembered.
#pragma once

#include "command_line.h"
#include "ui/userint.h"

// At start-up, once the main panel is loaded: --input / --output, else WAVORA_DEVICE, else the
// remembered choice, for each direction; then the panel shows them.
void PregatesteDispozitivele(const LinieComanda &linie);

BENCH_CALLBACK AlegeIntrarea(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
BENCH_CALLBACK AlegeIesirea(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The resolution ring: both directions reopen at once in the resolution chosen (rezolutie.h), as after a
// device is chosen anew. Kept with the main panel's other settings.
BENCH_CALLBACK AlegeRezolutia(int panel, int control, int event, void *callbackData, int eventData1,
                              int eventData2);
// Reconnect: closes both devices and opens them again (see ReconecteazaDispozitivele).
BENCH_CALLBACK Reconecteaza(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
BENCH_CALLBACK CallTimerDispozitive(int panel, int control, int event, void *callbackData, int eventData1,
                                    int eventData2);
