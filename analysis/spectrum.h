// Spectral primitives working in place on arrays of doubles: the periodic Hann window, a split-radix
// real FFT and the two-sided power spectrum built on it. Both keep tables, one for each thread: the window
// its weights for the length it windowed last, the transform the index pairs its reordering exchanges for
// the length it reordered last and its twiddle factors for stages, both up to 65536 long (without them,
// which it can do without, it works them out as it goes).
#pragma once

#include "analysis_status.h"

// Multiplies x[i] by sin^2(pi * i / n). CountBelowOneErr when n < 1; OutOfMemoryErr (x untouched) when
// the table of weights for a new length cannot be made.
int HanWin(double *x, int n);
// The weights HanWin multiplies by for a length n >= 1: w[k] = sin^2(pi * k / n) for k = 1 .. HannLastWeighted(n),
// which x[k] and x[n-k] are multiplied by; x[0] is set to 0, and the middle sample of an even length is left
// as it is. The table is the calling thread's, valid until it windows another length; null when it cannot be
// made (or n < 1).
const double *HannWeights(int n);
constexpr int HannLastWeighted(int n) { return n % 2 == 0 ? n / 2 - 1 : (n - 1) / 2; }
// Replaces x (n = 2^m) by its unnormalised transform X(k) = sum x[t] e^(-j 2 pi t k / n):
// x[k] = Re X(k) for k = 0..n/2, x[n-k] = Im X(k) for k = 1..n/2-1. Does nothing for n <= 1;
// NotPowerOfTwoErr (array untouched) when n > 1 is not 2^m.
int SpReFFT(double *x, int n, int m);
// Replaces x by |X(k)|^2 / n^2 for every k (so x[n-k] = x[k]). CountBelowOneErr when n < 1,
// NotPowerOfTwoErr when n is not a power of two; the array is untouched on an error.
int Spectrum(double *x, int n);
