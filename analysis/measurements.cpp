// Level crossings, trigger search and waveform measurements (see measurements.h).
#include "measurements.h"

#include <cmath>
#include <vector>

namespace {

// How far the run through the pair extends from `from` in direction `step` (-1 back, +1 on): over samples
// within `band` of the level that keep on the edge's way. A stretch of equal samples belongs to the edge
// only when the edge steps on past it within the band (a quantised slow edge); one that does not (the
// silence before a burst) ends the run, or it would hold the line back.
int RunEnd(const double *x, int n, int from, int step, double sign, double target, double band)
{
    const auto within = [&](int j) { return std::fabs(sign * x[j] - target) <= band; };
    // Sample k keeps on the edge's way from sample j: no lower than it going on, no higher going back.
    const auto onward = [&](int j, int k) { return step * (sign * x[k] - sign * x[j]) >= 0.0; };
    int end = from;
    for (int next = end + step; next >= 0 && next < n && within(next) && onward(end, next); next = end + step) {
        if (sign * x[next] != sign * x[end]) {
            end = next;
            continue;
        }
        int flat = next;
        while (flat + step >= 0 && flat + step < n && sign * x[flat + step] == sign * x[end])
            flat += step;
        const int after = flat + step;
        if (after < 0 || after >= n || !within(after) || !onward(flat, after))
            break;
        end = after;
    }
    return end;
}

// Where a curve fitted to the samples around the pair (i, i+1) meets the level: the samples taken are those
// within `band` of the level on a monotonic run through the pair (at least the pair itself), so
// quantisation steps of a slow edge average out while a fast edge reduces to interpolation between two.
// The curve is a parabola where the run has four samples or more and plainly bends, so the bend of an edge
// the band holds whole (a burst rising from silence) does not pull the crossing along; a straight line
// otherwise.
double FittedCrossing(const double *x, int n, int i, double sign, double target, double band)
{
    const int left = RunEnd(x, n, i, -1, sign, target, band);
    const int right = RunEnd(x, n, i + 1, +1, sign, target, band);
    // Samples weigh less the farther they lie from the level, so one entering or leaving the band at its
    // edge moves the curve little.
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
    // The straight line's crossing (it rises: covariance > 0 as the pair rises), the answer for short or
    // straight runs and the root a parabola's is chosen near.
    double position = meanIndex + (target - meanValue) * indexVariance / covariance;
    if (right - left >= 3) {
        // Weighted sums of u^k and of u^k y over the run, y the samples less the level.
        double su[5] = {};
        double suy[3] = {};
        for (int j = left; j <= right; j++) {
            const double y = sign * x[j] - target;
            double power = weight(j);
            for (int k = 0; k < 5; k++) {
                su[k] += power;
                if (k < 3)
                    suy[k] += power * y;
                power *= j - i;
            }
        }
        // Normal equations of y = a + b u + c u^2 (u counted from sample i), by Cramer's rule.
        const auto det3 = [](double a, double b, double c, double d, double e, double f, double g, double h, double k) {
            return a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
        };
        const double d = det3(su[0], su[1], su[2], su[1], su[2], su[3], su[2], su[3], su[4]);
        if (d > 0.0) {
            const double a = det3(suy[0], su[1], su[2], suy[1], su[2], su[3], suy[2], su[3], su[4]) / d;
            const double b = det3(su[0], suy[0], su[2], su[1], suy[1], su[3], su[2], suy[2], su[4]) / d;
            const double c = det3(su[0], su[1], suy[0], su[1], su[2], suy[1], su[2], su[3], suy[2]) / d;
            const double discriminant = b * b - 4.0 * a * c;
            // Only a bend the samples plainly show (a twentieth of the band across the run): on a steady
            // edge the parabola would follow the quantisation instead.
            const double reach = std::fmax(i - left, right - i);
            const bool bent = std::fabs(c) * reach * reach > band / 20.0;
            if (bent && discriminant >= 0.0) {
                // The root nearer the line's crossing, in the form that keeps its digits.
                const double q = -0.5 * (b + std::copysign(std::sqrt(discriminant), b));
                const double r1 = i + q / c;
                const double r2 = q != 0.0 ? i + a / q : r1;
                position = std::fabs(r1 - position) < std::fabs(r2 - position) ? r1 : r2;
            }
        }
    }
    // The crossing lies within the run.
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
    return MeasureWaveformWithStep(x, n, sampleRate, 1.0 / 127.0, measurements);
}

int MeasureWaveformWithStep(const double *x, int n, double sampleRate, double sampleStep,
                            WaveformMeasurements *measurements)
{
    if (n < 2)
        return CountBelowTwoErr;
    double lowest = 0.0;
    double highest = 0.0;
    BlockExtremes(x, n, &lowest, &highest);
    const double middle = (highest + lowest) / 2.0;
    // The trigger's hysteresis: a tenth of the swing, and at least half a step of the samples.
    const double hysteresis = std::fmax((highest - lowest) / 10.0, 0.5 * sampleStep);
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
