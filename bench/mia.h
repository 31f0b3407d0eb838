// The MIA panel (panel "MIA.uir") of the generation group: it only opens and closes, and closing it
// stops any generation output.
#pragma once

#include "ui/userint.h"

// Panel "MIA.uir", panel 1: its one control with a callback.
constexpr int MIA_ON_OFF = 1;

BENCH_CALLBACK OnOffMIA(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
