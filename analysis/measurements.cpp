// Level crossings, trigger search and waveform measurements (see measurements.h).
#include "measurements.h"

#include <cmath>
#include <vector>

namespace {

// Where a straight line fitted to the samples around the pair (i, i+1) meets the level: the samples taken
// are those within `band` of the level on a monotonic run through the pair (at least the pair itself), so
// quantisation steps of a slow edge average out while a fast edge reduces to interpolation between two.
double FittedCrossing(const double *x, int n, int i, double sign, double target, double band)
{
    int left = i;
    while (left > 0 && sign * x[left - 1] <= sign * x[left] && target - sign * x[left - 1] <= band)
        left--;
    int right = i + 1;
    while (right < n - 1 && sign * x[right + 1] >= sign * x[right] && sign * x[right + 1] - target <= band)
        right++;
    // Samples weigh less the farther they lie from the level, so one entering or leaving the band at its
    // edge moves the line little.
    // (A weight that is not a number counts as the smallest, as fmax would have it.)
    const auto weight = [&](int j) {
        const double w = 1.0 - std::fabs(sign * x[j] - target) / band;
        return w > 1e-6 ? w : 1e-6;
    };
    double count = 0.0;
    double meanIndex = 0.0;
    double meanValue = 0.0;
    for (int j = left; j <= right; j++) {
        const double w = weight(j);
        count += w;
        meanIndex += w * j;
        meanValue += w * sign * x[j];
    }
    meanIndex /= count;
    meanValue /= count;
    double covariance = 0.0;
    double indexVariance = 0.0;
    for (int j = left; j <= right; j++) {
        const double w = weight(j);
        covariance += w * (j - meanIndex) * (sign * x[j] - meanValue);
        indexVariance += w * (j - meanIndex) * (j - meanIndex);
    }
    const double position = meanIndex + (target - meanValue) * indexVariance / covariance;
    // The fitted line rises (covariance > 0 as the pair rises); it meets the level within the run.
    return std::fmin(std::fmax(position, static_cast<double>(left)), static_cast<double>(right));
}

// Follows one slope's crossings sample pair by sample pair. A falling slope is a rising one of the negated
// signal.
struct CrossingScanner {
    double sign;
    double target;
    double hysteresis;
    bool armed = false;

    CrossingScanner(double level, int slope, double hysteresisBand)
        : sign(slope == SLOPE_FALLING ? -1.0 : 1.0), target(sign * level), hysteresis(hysteresisBand)
    {
    }

    // True when the pair (i, i+1) crosses, with its fitted position.
    bool Crosses(const double *x, int n, int i, double *position)
    {
        const double a = sign * x[i];
        const double b = sign * x[i + 1];
        if (a <= target - hysteresis)
            armed = true;
        if (!(armed && a < target && b >= target))
            return false;
        armed = false;
        *position = FittedCrossing(x, n, i, sign, target, 3.0 * hysteresis);
        return true;
    }
};

// Calls found(position) for each crossing in order, until it returns false.
template <typename Found>
void ScanCrossings(const double *x, int n, double level, int slope, double hysteresis, Found found)
{
    CrossingScanner scanner(level, slope, hysteresis);
    double position = 0.0;
    for (int i = 0; i < n - 1; i++)
        if (scanner.Crosses(x, n, i, &position) && !found(position))
            return;
}

// Least-squares slope of positions against their rank: sums for one run of crossings.
void AddToSpacingFit(const std::vector<double> &positions, double &covariance, double &rankVariance)
{
    const double count = static_cast<double>(positions.size());
    if (positions.size() < 2)
        return;
    double meanPosition = 0.0;
    for (double p : positions)
        meanPosition += p;
    meanPosition /= count;
    const double meanRank = (count - 1.0) / 2.0;
    for (size_t j = 0; j < positions.size(); j++) {
        covariance += (j - meanRank) * (positions[j] - meanPosition);
        rankVariance += (j - meanRank) * (j - meanRank);
    }
}

// Where the least-squares line through samples first..last meets `level`, within them.
double LineCrossing(const double *x, int first, int last, double level)
{
    const double count = last - first + 1;
    double meanIndex = 0.0;
    double meanValue = 0.0;
    for (int j = first; j <= last; j++) {
        meanIndex += j;
        meanValue += x[j];
    }
    meanIndex /= count;
    meanValue /= count;
    double covariance = 0.0;
    double indexVariance = 0.0;
    for (int j = first; j <= last; j++) {
        covariance += (j - meanIndex) * (x[j] - meanValue);
        indexVariance += (j - meanIndex) * (j - meanIndex);
    }
    const double position = covariance != 0.0 ? meanIndex + (level - meanValue) * indexVariance / covariance : meanIndex;
    return std::fmin(std::fmax(position, static_cast<double>(first)), static_cast<double>(last));
}

// One slope's crossings as a Schmitt trigger sees them: armed once the signal is `band` beyond the level on
// the near side, it fires once it is `band` beyond on the far side, so noise must swing twice the band to
// fire twice. The crossing is where a line fitted to the transition (the last sample on the near side up to
// the one that fired) meets the level: every sample of a noisy edge counts, not the first to reach the level.
struct SchmittScanner {
    double sign;
    double target;
    double band;
    int armedAt = -1;  // the latest sample beyond the band on the near side, -1 while not armed

    SchmittScanner(double level, int slope, double bandWidth)
        : sign(slope == SLOPE_FALLING ? -1.0 : 1.0), target(sign * level), band(bandWidth)
    {
    }

    bool Crosses(const double *x, int i, double *position)
    {
        const double v = sign * x[i];
        if (v <= target - band) {
            armedAt = i;
            return false;
        }
        if (armedAt < 0 || v < target + band)
            return false;
        *position = LineCrossing(x, armedAt, i, sign * target);
        armedAt = -1;
        return true;
    }
};

// The rising and the falling crossings of `level` in one pass, and how many samples lie within `band` of
// the extremes.
void AllCrossings(const double *x, int n, double level, double hysteresis, double lowest, double highest,
                  double band, std::vector<double> &rising, std::vector<double> &falling, int &nearExtremes)
{
    SchmittScanner up(level, SLOPE_RISING, hysteresis);
    SchmittScanner down(level, SLOPE_FALLING, hysteresis);
    double position = 0.0;
    nearExtremes = 0;
    for (int i = 0; i < n; i++) {
        if (up.Crosses(x, i, &position))
            rising.push_back(position);
        if (down.Crosses(x, i, &position))
            falling.push_back(position);
        nearExtremes += x[i] <= lowest + band || x[i] >= highest - band;
    }
}

}  // namespace

void BlockExtremes(const double *x, int n, double *lowest, double *highest)
{
    // As fmin and fmax: NaNs are passed over (a comparison with one is false), from the first number on.
    int first = 0;
    while (first < n - 1 && std::isnan(x[first]))
        first++;
    double low = x[first];
    double high = x[first];
    for (int i = first + 1; i < n; i++) {
        const double v = x[i];
        low = v < low ? v : low;
        high = v > high ? v : high;
    }
    *lowest = low;
    *highest = high;
}

int FindTrigger(const double *x, int n, double level, int slope, double hysteresis, double from, double to,
                double *position)
{
    if (n < 2)
        return CountBelowTwoErr;
    int status = NoCrossingFound;
    ScanCrossings(x, n, level, slope, hysteresis, [&](double p) {
        if (p > to)
            return false;
        if (p < from)
            return true;
        *position = p;
        status = 0;
        return false;
    });
    return status;
}

int LevelCrossings(const double *x, int n, double level, int slope, double hysteresis, double *positions, int capacity,
                   int *count)
{
    if (n < 2)
        return CountBelowTwoErr;
    int found = 0;
    ScanCrossings(x, n, level, slope, hysteresis, [&](double p) {
        if (found >= capacity)
            return false;
        positions[found++] = p;
        return true;
    });
    *count = found;
    return 0;
}

int MeasureWaveform(const double *x, int n, double sampleRate, WaveformMeasurements *measurements)
{
    if (n < 2)
        return CountBelowTwoErr;
    double lowest = 0.0;
    double highest = 0.0;
    BlockExtremes(x, n, &lowest, &highest);
    const double middle = (highest + lowest) / 2.0;
    // The trigger's hysteresis: a tenth of the swing, and at least half a step of the 8-bit input.
    const double hysteresis = std::fmax((highest - lowest) / 10.0, 0.5 / 127.0);
    WaveformMeasurements m{};
    m.peakToPeak = highest - lowest;

    std::vector<double> rising;
    std::vector<double> falling;
    int nearExtremes = 0;  // counted only where it matters: a block with some swing
    if (highest > lowest)
        AllCrossings(x, n, middle, hysteresis, lowest, highest, m.peakToPeak / 10.0, rising, falling, nearExtremes);
    double covariance = 0.0;
    double rankVariance = 0.0;
    AddToSpacingFit(rising, covariance, rankVariance);
    AddToSpacingFit(falling, covariance, rankVariance);
    if (rankVariance > 0.0) {
        const double periodSamples = covariance / rankVariance;
        m.hasPeriod = 1;
        m.period = periodSamples / sampleRate;
        m.frequency = sampleRate / periodSamples;
    }

    // Whole periods between the first and the last rising crossing, when there are two.
    int first = 0;
    int end = n;
    if (rising.size() >= 2) {
        first = static_cast<int>(std::ceil(rising.front()));
        end = static_cast<int>(std::ceil(rising.back()));
    }
    double sum = 0.0;
    double sumSquares = 0.0;
    for (int i = first; i < end; i++) {
        sum += x[i];
        sumSquares += x[i] * x[i];
    }
    const double count = end - first;
    m.mean = sum / count;
    m.rmsTotal = std::sqrt(sumSquares / count);
    m.rmsAC = std::sqrt(std::fmax(0.0, sumSquares / count - m.mean * m.mean));

    const bool twoLevel = m.peakToPeak > 0.0 && nearExtremes >= 0.8 * n;
    if (twoLevel && rising.size() >= 2) {
        double high = 0.0;
        size_t f = 0;
        for (size_t j = 0; j + 1 < rising.size(); j++) {
            while (f < falling.size() && falling[f] <= rising[j])
                f++;
            if (f < falling.size() && falling[f] < rising[j + 1])
                high += falling[f] - rising[j];
        }
        m.hasDuty = 1;
        m.duty = 100.0 * high / (rising.back() - rising.front());
    }
    *measurements = m;
    return 0;
}
