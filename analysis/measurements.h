// Time-domain measurements of a block of samples: level crossings located to a fraction of a sample, the
// trigger search of an oscilloscope, and frequency, period, peak-to-peak, rms, mean and duty cycle.
// Positions are fractional sample indices; status 0 on success, CountBelowTwoErr when n < 2.
#pragma once

#include "analysis_status.h"

constexpr int SLOPE_RISING = 0;
constexpr int SLOPE_FALLING = 1;

// Returned by FindTrigger when no crossing lies in the range searched (not an error).
constexpr int NoCrossingFound = 1;

// The lowest and the highest of n >= 1 samples; NaNs are passed over as fmin and fmax pass them.
void BlockExtremes(const double *x, int n, double *lowest, double *highest);

// The first crossing of `level` in direction `slope` at a position within [from, to]. A crossing counts
// only after the signal has been at least `hysteresis` on the far side of the level (below it for a
// rising slope), looking back from index 0, so noise around the level does not trigger twice. The
// position is where a line (a parabola, where the edge plainly bends) fitted to the edge's samples within
// three times the hysteresis of the level meets it: between two samples that straddle the level, a fast
// edge reduces to interpolation between them.
int FindTrigger(const double *x, int n, double level, int slope, double hysteresis, double from, double to,
                double *position);

// Every crossing of `level` in direction `slope`, with the same hysteresis rule; writes at most `capacity`
// positions and their number to `count`.
int LevelCrossings(const double *x, int n, double level, int slope, double hysteresis, double *positions, int capacity,
                   int *count);

struct WaveformMeasurements {
    int hasPeriod;      // 0 when fewer than two crossings of one slope exist: frequency and period unknown
    double frequency;   // Hz
    double period;      // seconds
    double peakToPeak;  // maximum less minimum, over the whole block
    double mean;        // over whole periods when there are any, else over the block
    double rmsTotal;    // DC+AC rms, over the same samples as the mean
    double rmsAC;       // rms about the mean
    int hasDuty;        // 1 for a two-level signal with a known period
    double duty;        // percent of each period spent above the middle level
};

// Measures a block sampled at `sampleRate` whose samples come in steps of `sampleStep`. Crossings are
// those of the level halfway between the block's extremes, taken as a Schmitt trigger takes them: armed a
// tenth of the swing (at least half a step) on one side of the level, fired as far on the other, each
// located where a line fitted to the samples between meets the level; so noise must swing a fifth of the
// signal's swing to add a crossing. The period is the least-squares spacing of the rising and of the
// falling crossings together. A signal is two-level when at least 80 % of its samples lie within a tenth
// of the swing of its extremes.
int MeasureWaveformWithStep(const double *x, int n, double sampleRate, double sampleStep,
                            WaveformMeasurements *measurements);
// The same for samples in the steps of an 8-bit input, 1/127.
int MeasureWaveform(const double *x, int n, double sampleRate, WaveformMeasurements *measurements);
