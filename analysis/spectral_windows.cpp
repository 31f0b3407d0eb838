// Cosine-sum windows and their figures, computed from the coefficients a_m of
// w[i] = sum_m (-1)^m a_m cos(2 pi m i / n).
#include "spectral_windows.h"

#include "spectrum.h"

#include <cmath>
#include <complex>
#include <new>
#include <vector>

namespace {

constexpr double Pi = 3.141592653589793;

struct CosineSum {
    int terms;
    double a[5];
    int lobeBins;
};

// Blackman-Harris: the 4-term, -92 dB form (Harris 1978). Flat-top: the 5-term form of MATLAB's flattopwin.
// A tone's bins reach far enough that what it leaks beyond them, half a bin off centre, is below -65 dB
// (Hann), -85 dB (Blackman-Harris) or -80 dB (flat-top); the rectangular window keeps only tones
// centred on a bin within one bin.
const CosineSum windows[WINDOW_COUNT] = {
    {2, {0.5, 0.5}, 10},
    {1, {1.0}, 1},
    {4, {0.35875, 0.48829, 0.14128, 0.01168}, 5},
    {5, {0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368}, 5},
};

bool Known(int window)
{
    return window >= 0 && window < WINDOW_COUNT;
}

// sum over t = 0..n-1 of e^(-j 2 pi u t / n), a Dirichlet kernel (n at u = 0).
std::complex<double> Dirichlet(double u, int n)
{
    const double denominator = std::sin(Pi * u / n);
    if (std::fabs(denominator) < 1e-300)
        return {static_cast<double>(n), 0.0};
    const double magnitude = std::sin(Pi * u) / denominator;
    return std::polar(magnitude, -Pi * u * (n - 1) / n);
}

// w[i] of a cosine-sum window of n samples.
double Weight(const CosineSum &w, int i, int n)
{
    double weight = 0;
    double sign = 1;
    for (int m = 0; m < w.terms; m++) {
        weight += sign * w.a[m] * std::cos(2 * Pi * m * i / n);
        sign = -sign;
    }
    return weight;
}

// The weights of the window and length applied last, for each thread: the analyser windows every spectrum
// with one window and length, and the cosines were most of the cost of a long one.
thread_local std::vector<double> tabledWeights;
thread_local int tabledWindow = -1;
thread_local int tabledLength = 0;

// The table for the window and n, or null when it cannot be made.
const double *Weights(int window, int n)
{
    if (tabledWindow == window && tabledLength == n)
        return tabledWeights.data();
    tabledWindow = -1;
    try {
        tabledWeights.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    for (int i = 0; i < n; i++)
        tabledWeights[static_cast<size_t>(i)] = Weight(windows[window], i, n);
    tabledWindow = window;
    tabledLength = n;
    return tabledWeights.data();
}

}  // namespace

int ApplyWindow(double *x, int n, int window)
{
    if (n < 1)
        return CountBelowOneErr;
    if (!Known(window))
        return UnknownWindowErr;
    if (window == WINDOW_HANN)
        return HanWin(x, n);
    const CosineSum &w = windows[window];
    if (w.terms == 1)
        return 0;
    if (const double *weights = Weights(window, n)) {
        for (int i = 0; i < n; i++)
            x[i] *= weights[i];
        return 0;
    }
    for (int i = 0; i < n; i++)
        x[i] *= Weight(w, i, n);
    return 0;
}

int GetWindowFigures(int window, WindowFigures *figures)
{
    if (!Known(window))
        return UnknownWindowErr;
    const CosineSum &w = windows[window];
    double squares = w.a[0] * w.a[0];
    for (int m = 1; m < w.terms; m++)
        squares += w.a[m] * w.a[m] / 2;
    figures->coherentGain = w.a[0];
    figures->noiseBandwidth = squares / (w.a[0] * w.a[0]);
    figures->mainLobeBins = w.terms - 1;
    figures->lobeBins = w.lobeBins;
    return 0;
}

// W(v) = sum over m of b_m D(v - m), with b_0 = a_0 and b_(+-m) = (-1)^m a_m / 2.
int WindowResponse(int window, int n, double offset, double *response)
{
    if (n < 1)
        return CountBelowOneErr;
    if (!Known(window))
        return UnknownWindowErr;
    const CosineSum &w = windows[window];
    std::complex<double> sum = w.a[0] * Dirichlet(offset, n);
    double sign = -1;
    for (int m = 1; m < w.terms; m++) {
        sum += sign * w.a[m] / 2 * (Dirichlet(offset - m, n) + Dirichlet(offset + m, n));
        sign = -sign;
    }
    *response = std::abs(sum) / (w.a[0] * n);
    return 0;
}
