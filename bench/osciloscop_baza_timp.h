// The oscilloscope's time base: by each channel's zoom (the whole block at zoom 1, a part of it above), or
// a 1-2-5 step from 50 µs to 1 s per division shared by both channels, whose screen may span many blocks
// of the recording. At a step the zoom controls show the zoom it amounts to (below 1 for more than a block
// on the screen) and are dimmed; roll mode is offered from 100 ms per division.
#pragma once

#include "ui/userint.h"

// The screen's length in samples for a channel at zoom `zoom` (the block length over the zoom).
double EsantioaneLaZoom(double zoom);
// The zoom the chosen time base gives both channels, or 0 when each channel's zoom control sets its own.
double ZoomBazaTimp(void);
// 1 when roll mode is on and the time base allows it.
int RulareActiva(void);

BENCH_CALLBACK SeteazaBazaTimpOsc(int panel, int control, int event, void *callbackData, int eventData1,
                                  int eventData2);
// A zoom typed while each channel has its own: below 1 it becomes 1 (the whole block), as ever.
BENCH_CALLBACK SeteazaZoomOsc(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The Time base menu: the next faster or slower step; from each channel's zoom, the step beside channel 1's
// time per division.
BENCH_CALLBACK BazaTimpMaiRapidaOsc(int panel, int control, int event, void *callbackData, int eventData1,
                                    int eventData2);
BENCH_CALLBACK BazaTimpMaiLentaOsc(int panel, int control, int event, void *callbackData, int eventData1,
                                   int eventData2);
