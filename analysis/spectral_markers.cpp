// Peak search and band noise density (see spectral_markers.h).
#include "spectral_markers.h"

#include "spectral_windows.h"

#include <algorithm>

namespace {

// Whether the peak candidate at k falls far enough on the side `step` (-1 or 1) before anything higher.
bool FallsAway(const double *power, int count, int k, int step, double excursion)
{
    double lowest = power[k];
    // Equal bins are walked across; a higher bin or a NaN ends the walk. From the 8 in 1, 8, 4, 9
    // going up, the lowest is 4, so an excursion of 2 passes and 3 fails.
    for (int j = k + step; j >= 0 && j < count && power[j] <= power[k]; j += step)
        lowest = std::min(lowest, power[j]);
    // The strict test rejects a side that never drops, which an excursion of 1 would otherwise let
    // through.
    return lowest < power[k] && power[k] >= excursion * lowest;
}

}  // namespace

int IsSpectralPeak(const double *power, int count, int k, const PeakCriteria *criteria)
{
    if (k < 0 || k >= count || count < 2 || !(power[k] > 0) || power[k] < criteria->threshold)
        return 0;
    // Strict below but not above, so a plateau yields one peak: in 3, 5, 5, 2 bin 1 passes and bin
    // 2 fails.
    if (k > 0 && !(power[k - 1] < power[k]))
        return 0;
    if (k + 1 < count && power[k + 1] > power[k])
        return 0;
    const bool left = k == 0 || FallsAway(power, count, k, -1, criteria->excursion);
    const bool right = k + 1 == count || FallsAway(power, count, k, 1, criteria->excursion);
    return left && right ? 1 : 0;
}

int NearestSpectralPeak(const double *power, int count, int from, const PeakCriteria *criteria, int *peak)
{
    if (from < 0 || from >= count)
        return CountBelowOneErr;
    // Distances up to count - 1 reach both ends from any start; IsSpectralPeak turns down the bins
    // that fall outside.
    for (int distance = 0; distance < count; distance++) {
        const int below = from - distance, above = from + distance;
        const bool lower = IsSpectralPeak(power, count, below, criteria) != 0;
        const bool higher = distance > 0 && IsSpectralPeak(power, count, above, criteria) != 0;
        if (lower || higher) {
            *peak = lower && (!higher || power[below] >= power[above]) ? below : above;
            return 0;
        }
    }
    return NoPeakErr;
}

int NextSpectralPeak(const double *power, int count, int from, int direction, const PeakCriteria *criteria,
                     int *peak)
{
    if (from < 0 || from >= count)
        return CountBelowOneErr;
    const int step = direction < 0 ? -1 : 1;
    // Starting one step past `from` lets a caller pass the last peak found to move on to the next.
    for (int k = from + step; k >= 0 && k < count; k += step) {
        if (IsSpectralPeak(power, count, k, criteria)) {
            *peak = k;
            return 0;
        }
    }
    return NoPeakErr;
}

int HighestSpectralPeak(const double *power, int count, int first, const PeakCriteria *criteria, int *peak)
{
    if (first < 0 || first >= count)
        return CountBelowOneErr;
    int best = -1;
    // The cheap comparison comes first to spare the walks of IsSpectralPeak, and being strict it
    // keeps the lowest bin among equal peaks.
    for (int k = first; k < count; k++)
        if ((best < 0 || power[k] > power[best]) && IsSpectralPeak(power, count, k, criteria))
            best = k;
    if (best < 0)
        return NoPeakErr;
    *peak = best;
    return 0;
}

int MedianPower(const double *power, int count, double *work, double *median)
{
    if (count < 1)
        return CountBelowOneErr;
    std::copy(power, power + count, work);
    // Only the middle element needs its sorted place; for an even count it is the upper of the two
    // middle values, so 1, 2, 3, 4 gives 3.
    std::nth_element(work, work + count / 2, work + count);
    *median = work[count / 2];
    return 0;
}

int NoiseDensity(const double *power, int count, int first, int last, int window, double hzPerBin,
                 double *density)
{
    if (first < 0 || last < first || last >= count || !(hzPerBin > 0))
        return CountBelowOneErr;
    WindowFigures figures{};
    if (const int status = GetWindowFigures(window, &figures))
        return status;
    // With a noise bandwidth of 1.5 bins and 2 Hz per bin, powers 2, 4, 6 average 4 and give 4 / 3
    // per Hz.
    double sum = 0;
    for (int k = first; k <= last; k++)
        sum += power[k];
    *density = sum / (last - first + 1) / (figures.noiseBandwidth * hzPerBin);
    return 0;
}
