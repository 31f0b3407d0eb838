// Mean, population variance and the Hann-windowed AC/DC estimator.
#include "statistics.h"

#include <cmath>

#include "spectrum.h"

int Mean(const double *x, int n, double *mean)
{
    if (n < 1)
        return CountBelowOneErr;
    double sum = 0.0;
    for (int i = 0; i < n; i++)
        sum += x[i];
    *mean = sum / n;
    return 0;
}

int Variance(const double *x, int n, double *mean, double *variance)
{
    if (n < 1)
        return CountBelowOneErr;
    double s1 = 0.0;
    double s2 = 0.0;
    for (int i = 0; i < n; i++) {
        s1 += x[i];
        s2 += x[i] * x[i];
    }
    *mean = s1 / n;
    *variance = s2 / n - *mean * *mean;
    return 0;
}

int ACDCEstimator(const double *x, int n, double *acEstimate, double *dcEstimate)
{
    if (n < 1)
        return CountBelowOneErr;
    double m = 0.0;
    Mean(x, n, &m);
    const double *weights = HannWeights(n);
    if (weights == nullptr)
        return OutOfMemoryErr;

    // The mean and variance of the block less its mean, Hann-windowed, in one pass: each term as windowing
    // a centred copy would make it, added up in the same order.
    const int last = HannLastWeighted(n);
    double s1 = 0.0;
    double s2 = 0.0;
    for (int i = 1; i < n; i++) {
        const double centred = x[i] + -m;
        const double windowed = i <= last ? centred * weights[i] : i >= n - last ? centred * weights[n - i] : centred;
        s1 += windowed;
        s2 += windowed * windowed;
    }
    const double wm = s1 / n;
    const double wv = s2 / n - wm * wm;
    // For a block without AC content the radicand is zero up to rounding, which may leave it a hair
    // below zero; that block's AC estimate is 0, not the square root of a negative number.
    const double acPower = (wv - wm * wm * 0.5) * 2.6666666666666665;
    *acEstimate = acPower > 0.0 ? std::sqrt(acPower) : 0.0;
    *dcEstimate = wm * 2.0 + m;
    return 0;
}
