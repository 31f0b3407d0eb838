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

}  // namespace

// The mean is summed afresh from the history on every block, so no rounding drifts in as blocks leave.
int AverageLinear(const double *spectrum, int bins, int length, double *history, AverageState *state,
                  double *average)
{
    if (const int status = CheckArguments(bins, length))
        return status;
    // A state that does not fit the length, such as next = 6 with length 4, would index past the
    // history, so averaging restarts.
    if (state->next < 0 || state->next >= length || state->count < 0 || state->count > length)
        *state = AverageState{0, 0};
    std::memcpy(history + static_cast<long>(state->next) * bins, spectrum, sizeof(double) * bins);
    state->next = (state->next + 1) % length;
    state->count = std::min(state->count + 1, length);
    for (int k = 0; k < bins; k++)
        average[k] = 0;
    // Rows fill from 0 upwards, so the first count rows are the valid ones; their order does not
    // affect the mean.
    for (int row = 0; row < state->count; row++) {
        const double *block = history + static_cast<long>(row) * bins;
        for (int k = 0; k < bins; k++)
            average[k] += block[k];
    }
    for (int k = 0; k < bins; k++)
        average[k] /= state->count;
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
