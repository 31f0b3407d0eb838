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
    const auto weight = [&](int j) { return std::fmax(1.0 - std::fabs(sign * x[j] - target) / band, 1e-6); };
    double count = 0.0;
    double meanIndex = 0.0;
    double meanValue = 0.0;
    for (int j = left; j <= right; j++) {
        count += weight(j);
        meanIndex += weight(j) * j;
        meanValue += weight(j) * sign * x[j];
    }
    meanIndex /= count;
    meanValue /= count;
    double covariance = 0.0;
    double indexVariance = 0.0;
    for (int j = left; j <= right; j++) {
        covariance += weight(j) * (j - meanIndex) * (sign * x[j] - meanValue);
        indexVariance += weight(j) * (j - meanIndex) * (j - meanIndex);
    }
    const double position = meanIndex + (target - meanValue) * indexVariance / covariance;
    // The fitted line rises (covariance > 0 as the pair rises); it meets the level within the run.
    return std::fmin(std::fmax(position, static_cast<double>(left)), static_cast<double>(right));
}

// Calls found(position) for each crossing in order, until it returns false. A falling slope is a rising
// one of the negated signal.
template <typename Found>
void ScanCrossings(const double *x, int n, double level, int slope, double hysteresis, Found found)
{
    const double sign = slope == SLOPE_FALLING ? -1.0 : 1.0;
    const double target = sign * level;
    bool armed = false;
    for (int i = 0; i < n - 1; i++) {
        const double a = sign * x[i];
        const double b = sign * x[i + 1];
        if (a <= target - hysteresis)
            armed = true;
        if (armed && a < target && b >= target) {
            armed = false;
            if (!found(FittedCrossing(x, n, i, sign, target, 3.0 * hysteresis)))
                return;
        }
    }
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

std::vector<double> AllCrossings(const double *x, int n, double level, int slope, double hysteresis)
{
    std::vector<double> positions;
    ScanCrossings(x, n, level, slope, hysteresis, [&](double p) {
        positions.push_back(p);
        return true;
    });
    return positions;
}

}  // namespace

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
    double lowest = x[0];
    double highest = x[0];
    for (int i = 1; i < n; i++) {
        lowest = std::fmin(lowest, x[i]);
        highest = std::fmax(highest, x[i]);
    }
    const double middle = (highest + lowest) / 2.0;
    const double hysteresis = (highest - lowest) / 20.0;
    WaveformMeasurements m{};
    m.peakToPeak = highest - lowest;

    std::vector<double> rising;
    std::vector<double> falling;
    if (highest > lowest) {
        rising = AllCrossings(x, n, middle, SLOPE_RISING, hysteresis);
        falling = AllCrossings(x, n, middle, SLOPE_FALLING, hysteresis);
    }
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

    int nearExtremes = 0;
    for (int i = 0; i < n; i++)
        if (x[i] <= lowest + m.peakToPeak / 10.0 || x[i] >= highest - m.peakToPeak / 10.0)
            nearExtremes++;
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
