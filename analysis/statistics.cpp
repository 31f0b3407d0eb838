// Mean, population variance and the Hann-windowed AC/DC estimator.
#include "statistics.h"

#include <cmath>
#include <new>

#include "arrays.h"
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
    double *centred = new (std::nothrow) double[n];
    if (centred == nullptr)
        return OutOfMemoryErr;
    Copy1D(x, n, centred);
    LinEv1D(centred, n, 1.0, -m, centred);
    HanWin(centred, n);

    // The Hann window has mean 1/2 and mean square 3/8: a residual level a shows as a windowed mean of
    // a/2, and the windowed power of the AC part is 3/8 of its true power once that level's share is off.
    double wm = 0.0;
    double wv = 0.0;
    Variance(centred, n, &wm, &wv);
    delete[] centred;
    // For a block without AC content the radicand is zero up to rounding, which may leave it a hair
    // below zero; that block's AC estimate is 0, not the square root of a negative number.
    const double acPower = (wv - wm * wm * 0.5) * 2.6666666666666665;
    *acEstimate = acPower > 0.0 ? std::sqrt(acPower) : 0.0;
    *dcEstimate = wm * 2.0 + m;
    return 0;
}
