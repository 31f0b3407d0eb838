// Bin-by-bin averages and peak hold of power spectra.
#include "spectral_averaging.h"

#include <algorithm>
#include <cstring>

namespace {

// Folds one spectrum per call into a result kept in the caller's arrays, which must come back
// unchanged with their state or count on the next call. The linear mean rereads a ring of stored
// spectra, while the exponential mean and the peak hold build on their own previous output. Both
// averages check their arguments here before writing anything.
int CheckArguments(int bins, int length)
{
    if (bins < 1)
        return CountBelowOneErr;
    if (length < MinimumAveragedBlocks || length > MaximumAveragedBlocks)
        return AverageLengthErr;
    return 0;
}

// Adds x to the double-double sum hi + lo: the rounding error of each step is carried in lo, so a large
// value that leaves the window takes nothing of the small ones with it.
void AddCompensated(double &hi, double &lo, double x)
{
    const double sum = hi + x;
    const double taken = sum - hi;
    const double error = (hi - (sum - taken)) + (x - taken);
    lo += error;
    hi = sum + lo;
    lo -= hi - sum;
}

void SumAfresh(const double *history, int rows, int bins, double *hi, double *lo)
{
    for (int k = 0; k < bins; k++)
        hi[k] = lo[k] = 0;
    for (int row = 0; row < rows; row++) {
        const double *block = history + static_cast<long>(row) * bins;
        for (int k = 0; k < bins; k++)
            AddCompensated(hi[k], lo[k], block[k]);
    }
}

}  // namespace

// A running sum: each block adds the new spectrum and takes away the one it replaces, instead of adding up
// the whole history again. The sum is summed afresh once per pass over the history, so what rounding the
// compensation leaves cannot build up over a long run.
int AverageLinear(const double *spectrum, int bins, int length, double *history, double *sums, AverageState *state,
                  double *average)
{
    if (const int status = CheckArguments(bins, length))
        return status;
    if (state->next < 0 || state->next >= length || state->count < 0 || state->count > length)
        *state = AverageState{0, 0};
    double *hi = sums;
    double *lo = sums + bins;
    if (state->count == 0)
        for (int k = 0; k < bins; k++)
            hi[k] = lo[k] = 0;
    double *row = history + static_cast<long>(state->next) * bins;
    for (int k = 0; k < bins; k++) {
        if (state->count == length)
            AddCompensated(hi[k], lo[k], -row[k]);
        AddCompensated(hi[k], lo[k], spectrum[k]);
    }
    std::memcpy(row, spectrum, sizeof(double) * bins);
    state->next = (state->next + 1) % length;
    state->count = std::min(state->count + 1, length);
    if (state->next == 0)
        SumAfresh(history, state->count, bins, hi, lo);
    for (int k = 0; k < bins; k++)
        average[k] = (hi[k] + lo[k]) / state->count;
    return 0;
}

int AverageExponential(const double *spectrum, int bins, int length, AverageState *state, double *average)
{
    if (const int status = CheckArguments(bins, length))
        return status;
    // The count stops at length: with length 4 the weights run 1, 1/2, 1/3, 1/4 and then stay at
    // 1/4.
    state->count = std::max(0, std::min(state->count, length - 1)) + 1;
    if (state->count == 1) {
        std::memcpy(average, spectrum, sizeof(double) * bins);
        return 0;
    }
    const double weight = 1.0 / state->count;
    for (int k = 0; k < bins; k++)
        average[k] += (spectrum[k] - average[k]) * weight;
    return 0;
}

int HoldPeaks(const double *spectrum, int bins, int *count, double *held)
{
    if (bins < 1)
        return CountBelowOneErr;
    if (*count <= 0) {
        std::memcpy(held, spectrum, sizeof(double) * bins);
        *count = 0;
    } else {
        for (int k = 0; k < bins; k++)
            held[k] = std::max(held[k], spectrum[k]);
    }
    ++*count;
    return 0;
}
