// The harmonics of a block's strongest tone by least squares, in the time domain: the tone's frequency
// refined by fitting one sine to the samples, then DC, the tone and its harmonics fitted together at that
// frequency. Window leakage plays no part, so a harmonic reads the same under every window and beside a
// tone a few bins away; each harmonic's power is less the share of it the noise is expected to give.
#pragma once

#include "analysis_status.h"
#include "distortion.h"

struct HarmonicFit {
    double bin;        // the tone's frequency in bins (cycles per block), refined by the fit
    int harmonics;     // the highest harmonic fitted: up to 9, those at least a bin below n / 2 (1: none)
    double power[HighestHarmonic + 1];  // power[h]: mean power (amplitude² / 2) of harmonic h, 1 the tone
                                        // itself, less the noise's expected share, never below 0
    double noisePower;  // what the fit leaves, per sample
    double thdRatio;    // sqrt(power of harmonics 2.. / power of the tone); 0 when the tone has none
};

// `approximateBin`: the tone's place within two bins, a spectral peak's. CountBelowTwoErr when n < 64,
// CountBelowOneErr when approximateBin is not between 1 and n / 2 - 1.
int FitHarmonics(const double *x, int n, double approximateBin, HarmonicFit *fit);
