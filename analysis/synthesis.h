// Waveform synthesis: sine, square, triangle and uniform white noise, and the process-wide
// Wichmann-Hill random generator behind the noise. Frequencies are in cycles per sample, phases in
// degrees; the periodic generators read *phase and leave in it the phase of the next sample, in [0, 360),
// so successive calls continue one signal. Status: 0, or CountBelowOneErr (nothing written) when n < 1.
#pragma once

#include "analysis_status.h"

int SineWave(int n, double amplitude, double f, double *phase, double *y);
// duty is the high part of each cycle in percent, clamped to 0..100; a cycle starts high.
int SquareWave(int n, double amplitude, double f, double *phase, double duty, double *y);
// In phase with the sine: 0 rising at 0 degrees, +1 at 90, 0 at 180, -1 at 270.
int TriangleWave(int n, double amplitude, double f, double *phase, double *y);
// Samples (randnum() - 16383) * amplitude / 16384. A seed >= 0 restarts the generator with
// srandnum(seed); a negative seed continues the current sequence.
int WhiteNoise(int n, double amplitude, int seed, double *y);

int randnum();            // next number of the sequence, 0 to 32767
void srandnum(int seed);  // restarts the sequence; seed 0 stands for 32767
