// Peak location by the two-bin amplitude ratio solved against the window's transform.
#include "spectral_peak.h"

#include "spectral_windows.h"

#include <algorithm>
#include <cmath>

namespace {

// The magnitude ratio |W(1 - d)| / |W(d)| of the neighbour to the peak, for a tone d bins (0 to 0.5)
// from the peak bin's centre toward that neighbour; it rises with d up to 1 at d = 0.5.
double NeighbourRatio(int window, int n, double d)
{
    double near = 0, far = 0;
    WindowResponse(window, n, d, &near);
    WindowResponse(window, n, 1 - d, &far);
    return far / near;
}

}  // namespace

int FindSpectralPeak(const double *power, int count, int first, int window, int n, SpectralPeak *peak)
{
    if (first < 0 || first >= count)
        return CountBelowOneErr;
    int best = first;
    for (int k = first + 1; k < count; k++)
        if (power[k] > power[best])
            best = k;
    return InterpolatePeak(power, count, best, window, n, peak);
}

int InterpolatePeak(const double *power, int count, int peakBin, int window, int n, SpectralPeak *peak)
{
    if (n < 1 || peakBin < 0 || peakBin >= count)
        return CountBelowOneErr;
    WindowFigures figures;
    if (const int status = GetWindowFigures(window, &figures))
        return status;
    const int best = peakBin;
    const double left = best > 0 ? power[best - 1] : 0;
    const double right = best + 1 < count ? power[best + 1] : 0;
    const int side = right >= left ? 1 : -1;
    const double neighbour = side > 0 ? right : left;

    double offset = 0;
    if (power[best] > 0) {
        const double ratio = std::sqrt(std::max(neighbour, 0.0) / power[best]);
        double low = 0, high = 0.5;
        if (ratio >= 1) {
            offset = 0.5;
        } else if (ratio > NeighbourRatio(window, n, 0)) {
            for (int step = 0; step < 50; step++) {
                const double middle = (low + high) / 2;
                (NeighbourRatio(window, n, middle) < ratio ? low : high) = middle;
            }
            offset = (low + high) / 2;
        }
    }
    double response = 1;
    WindowResponse(window, n, offset, &response);
    peak->peakBin = best;
    peak->bin = best + side * offset;
    peak->centredPower = power[best] / (response * response);
    return 0;
}

int PowerToDecibels(const double *power, int n, double reference, double floorDb, double *decibels)
{
    if (n < 1)
        return CountBelowOneErr;
    const double floorPower = reference * std::pow(10.0, floorDb / 10);
    for (int i = 0; i < n; i++)
        decibels[i] = power[i] > floorPower ? 10 * std::log10(power[i] / reference) : floorDb;
    return 0;
}
