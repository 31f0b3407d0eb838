// Averaging of successive power spectra, bin by bin: linear over the last N blocks, or exponential with
// weight 1/N once N blocks have come in (the mean of all of them before), and a peak hold.
#pragma once

#include "analysis_status.h"

constexpr int AVERAGE_OFF = 0;
constexpr int AVERAGE_LINEAR = 1;
constexpr int AVERAGE_EXPONENTIAL = 2;
constexpr int MinimumAveragedBlocks = 2;
constexpr int MaximumAveragedBlocks = 256;

// What an average has taken in; a zeroed state starts afresh.
struct AverageState {
    int count;  // blocks averaged so far, at most the length
    int next;   // linear: the history row the next block replaces
};

// Linear: `average` becomes the mean of the last `length` spectra (of all of them while fewer have come).
// `history` holds length * bins doubles and `sums` 2 * bins doubles (the running sum of the history and its
// rounding error), both owned by the caller; keep length fixed, or restart with a zeroed state.
// CountBelowOneErr when bins < 1, AverageLengthErr when length is outside 2..256.
int AverageLinear(const double *spectrum, int bins, int length, double *history, double *sums, AverageState *state,
                  double *average);
// Exponential: average += (spectrum - average) / min(count, length), the first block taken as it is.
int AverageExponential(const double *spectrum, int bins, int length, AverageState *state, double *average);
// Peak hold: held[k] = max(held[k], spectrum[k]); the first block (count 0) is copied. count counts the
// blocks held, without limit. CountBelowOneErr when bins < 1.
int HoldPeaks(const double *spectrum, int bins, int *count, double *held);
