// The strongest tone of a power spectrum, located between bins: its position refined from the ratio of
// the peak bin to its larger neighbour through the window's own response, and its level corrected for
// the scalloping loss at that position.
#pragma once

#include "analysis_status.h"

struct SpectralPeak {
    int peakBin;          // the strongest bin searched
    double bin;           // the tone's position in bins (fractional)
    double centredPower;  // the power the peak bin would hold were the tone centred on it
};

// Searches power[first .. count-1] (a power spectrum of an n-sample block windowed by `window`);
// bins past the end count as empty. CountBelowOneErr when first is outside 0..count-1 or n < 1,
// UnknownWindowErr for an unknown window.
int FindSpectralPeak(const double *power, int count, int first, int window, int n, SpectralPeak *peak);
// The same refinement for the tone whose peak bin is `peakBin` (a local maximum found otherwise).
// CountBelowOneErr when peakBin is outside 0..count-1 or n < 1, UnknownWindowErr for an unknown window.
int InterpolatePeak(const double *power, int count, int peakBin, int window, int n, SpectralPeak *peak);

// 10 log10(power / reference), never below floorDb (zero and negative powers give floorDb), for n values.
// CountBelowOneErr when n < 1.
int PowerToDecibels(const double *power, int n, double reference, double floorDb, double *decibels);
