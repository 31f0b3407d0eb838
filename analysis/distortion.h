// Distortion figures of the strongest tone in a one-sided power spectrum: THD over the harmonics 2 to 9
// that lie below the last bin, THD+N, SNR, SINAD and ENOB. The fundamental's power is its interpolated
// centred peak times the window's noise bandwidth, each harmonic's the sum of its bins; the noise is what
// the remaining bins hold (DC's main lobe left out), its density carried under the tones' bins. The
// tone is searched past DC's main lobe (the search of FindSpectralPeak from bin mainLobeBins + 1, whose
// position and centred power it keeps).
#pragma once

#include "analysis_status.h"

constexpr int HighestHarmonic = 9;
// A tone stands above the noise when its peak bin holds at least this many times the noise's mean power
// per bin (20 dB): the strongest of a thousand bins of white noise holds about 7 times it, of averaged
// noise less.
constexpr double ToneAboveNoiseRatio = 100.0;

struct DistortionFigures {
    double fundamentalBin;  // the tone's position in bins, interpolated
    double fundamentalCentredPower;  // the power its peak bin would hold were the tone centred on it
    int harmonics;          // harmonics counted (2 up to 9, those below the last bin)
    double thdRatio;        // sqrt(harmonics' power / fundamental's power)
    double thdPercent;
    double thdDb;           // 20 log10 thdRatio
    double thdPlusNRatio;   // sqrt((harmonics + noise) / fundamental)
    double thdPlusNDb;
    double snrDb;           // fundamental / noise, harmonics left out
    double sinadDb;         // fundamental / (noise + harmonics)
    double enob;            // (SINAD - 1.76) / 6.02
    int toneAboveNoise;     // 1 when the tone's peak bin holds ToneAboveNoiseRatio times the noise's mean
                            // power per bin or more (and more than nothing); 0: no tone, the figures mean nothing
};

// `power` holds bins 0 .. bins-1 of the power spectrum of an n-sample block windowed by `window`.
// Ratios of zero give -300 dB (and +300 dB for SNR and SINAD of a pure tone).
// CountBelowOneErr when bins < 2 or n < 1, UnknownWindowErr for an unknown window.
int MeasureDistortion(const double *power, int bins, int window, int n, DistortionFigures *figures);
