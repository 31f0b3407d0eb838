// The oscilloscope's screen: each channel's trace against its own time axis and vertical scale, the
// trigger that places the traces, the measurements of every drawn trace and the cursor readouts.
#pragma once

#include "ui/userint.h"

// Draws the latest block as the panel's controls ask: Y-T (traces, time per division, period-count
// frequency and measurements of each channel) or X-Y (channel 2 against channel 1).
void AfiseazaBlocYT(double frecventaCanal1, double frecventaCanal2);
void AfiseazaBlocXY(void);

// Full scale per vertical division of a vertical-scale ring's item (the first item's for one out of range).
double ScalaVerticala(int item);

// Shows or hides the measuring cursors as the Cursors switch says, and their readouts: Δt and 1/Δt between
// the vertical cursors (for each channel's time axis), ΔV between the horizontal ones (for each channel's
// scale, and the math trace's when it is on); in X-Y mode the level differences along both axes.
void AfiseazaCitireCursoare(void);

// The Cursors switch and a cursor moved on the graph: the readouts follow, frozen screen or not.
BENCH_CALLBACK CitesteCursoareOsc(int panel, int control, int event, void *callbackData, int eventData1,
                                  int eventData2);

// Re-arms a Single trigger that has caught its trace.
BENCH_CALLBACK RearmeazaDeclansareOsc(int panel, int control, int event, void *callbackData, int eventData1,
                                      int eventData2);
