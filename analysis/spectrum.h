// Spectral primitives working in place on arrays of doubles: the periodic Hann window, a split-radix
// real FFT and the two-sided power spectrum built on it. Both keep tables, one for each thread: the window
// its weights for the length it windowed last, the transform its twiddle factors for stages up to 16384
// long (without that table, which it can do without, it evaluates them as it goes).
#pragma once

#include "analysis_status.h"

// Multiplies x[i] by sin^2(pi * i / n). CountBelowOneErr when n < 1; OutOfMemoryErr (x untouched) when
// the table of weights for a new length cannot be made.
int HanWin(double *x, int n);
// Replaces x (n = 2^m) by its unnormalised transform X(k) = sum x[t] e^(-j 2 pi t k / n):
// x[k] = Re X(k) for k = 0..n/2, x[n-k] = Im X(k) for k = 1..n/2-1. Does nothing for n <= 1;
// NotPowerOfTwoErr (array untouched) when n > 1 is not 2^m.
int SpReFFT(double *x, int n, int m);
// Replaces x by |X(k)|^2 / n^2 for every k (so x[n-k] = x[k]). CountBelowOneErr when n < 1,
// NotPowerOfTwoErr when n is not a power of two; the array is untouched on an error.
int Spectrum(double *x, int n);
