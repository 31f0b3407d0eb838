// Peak search for the analyser's markers, and the noise density of a band of a power spectrum. A peak is
// a local maximum of at least a threshold power that stands at least `excursion` above the lowest bin
// between it and the nearest higher bin on each side that has bins (or that side's end), so ripples of
// the noise floor or on a tone's skirt are not taken for tones; the first bin of a flat top is the peak.
#pragma once

#include "analysis_status.h"

struct PeakCriteria {
    double excursion;  // power ratio, 1 or more: how far a peak falls on each side before anything higher
    double threshold;  // the least power of a peak (0: any)
};

// Whether bin k of power[0 .. count-1] is a peak (0 for bins outside the spectrum).
int IsSpectralPeak(const double *power, int count, int k, const PeakCriteria *criteria);
// The peak nearest to bin `from` (itself when it is one; of two as near, the stronger), in *peak.
// CountBelowOneErr when from is outside 0..count-1, NoPeakErr when the spectrum holds no peak.
int NearestSpectralPeak(const double *power, int count, int from, const PeakCriteria *criteria, int *peak);
// The first peak past bin `from` toward lower (direction < 0) or higher bins; NoPeakErr when none is there.
int NextSpectralPeak(const double *power, int count, int from, int direction, const PeakCriteria *criteria,
                     int *peak);
// The strongest peak in power[first .. count-1]; NoPeakErr when none is there.
int HighestSpectralPeak(const double *power, int count, int first, const PeakCriteria *criteria, int *peak);
// The median of power[0 .. count-1] (the level of a noise floor that most bins hold), sorted in `work`
// (count doubles). CountBelowOneErr when count < 1.
int MedianPower(const double *power, int count, double *work, double *median);

// The power per Hz of the band power[first .. last] of a spectrum windowed by `window`, `hzPerBin` Hz
// apart: the band's mean bin power over the window's equivalent noise bandwidth in Hz. For white noise
// this is its density in the spectrum's own units, whatever the block length. CountBelowOneErr when the
// band is empty or outside 0..count-1 or hzPerBin is not positive, UnknownWindowErr for an unknown window.
int NoiseDensity(const double *power, int count, int first, int last, int window, double hzPerBin,
                 double *density);
