// The exact distortion of a block, for checks of THD readouts: the amplitudes of DC and of harmonics 1..H
// of a known frequency, least-squares fitted to the very samples (the normal equations summed sample by
// sample and solved by Gaussian elimination), and the noise the fit leaves; and that direct fit itself.
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace testsignals {

struct ExactHarmonics {
    std::vector<double> amplitude;  // amplitude[h] for h = 1..H (amplitude[0] unused)
    double noisePower = 0;          // mean square of what the fit leaves
    double thd = 0;                 // sqrt(sum of amplitude[2..H]^2) / amplitude[1]
    // What noise of that power adds to the squared THD in expectation: 4 noise / n per harmonic (2 / n to
    // each of its cosine and sine coefficients), over A1^2.
    double noiseShareOfThdSquared = 0;
};

// The highest harmonic (up to 9) of `bin` cycles per block at least a bin below n / 2.
inline int highestHarmonicBelowHalf(int n, double bin)
{
    int highest = 1;
    while (highest < 9 && (highest + 1) * bin <= n / 2.0 - 1)
        highest++;
    return highest;
}

// DC and harmonics 1..highest of `bin` cycles per block least-squares fitted to the samples: the normal
// equations summed sample by sample with the library's sine and cosine, solved by Gauss-Jordan elimination
// beside the identity, so the inverse Gram matrix's diagonal comes too. Unknowns: DC, then each harmonic's
// cosine and sine coefficients.
struct DirectLeastSquares {
    std::vector<double> coefficient;
    std::vector<double> projection;       // the samples' projection on each function
    std::vector<double> inverseDiagonal;  // of the Gram matrix
    double explained = 0;                 // coefficient . projection: the sum of squares the fit explains
};

inline DirectLeastSquares directLeastSquares(const std::vector<double> &x, double bin, int highest)
{
    const int n = static_cast<int>(x.size());
    const int size = 1 + 2 * highest;
    std::vector<std::vector<double>> a(size, std::vector<double>(2 * size + 1, 0.0));
    std::vector<double> row(size);
    for (int t = 0; t < n; t++) {
        row[0] = 1;
        for (int h = 1; h <= highest; h++) {
            row[2 * h - 1] = std::cos(2 * M_PI * h * bin * t / n);
            row[2 * h] = std::sin(2 * M_PI * h * bin * t / n);
        }
        for (int i = 0; i < size; i++) {
            for (int j = 0; j < size; j++)
                a[i][j] += row[i] * row[j];
            a[i][2 * size] += row[i] * x[t];
        }
    }
    DirectLeastSquares fit;
    for (int i = 0; i < size; i++) {
        fit.projection.push_back(a[i][2 * size]);
        a[i][size + i] = 1;
    }
    for (int i = 0; i < size; i++) {
        int pivot = i;
        for (int k = i + 1; k < size; k++)
            if (std::fabs(a[k][i]) > std::fabs(a[pivot][i]))
                pivot = k;
        std::swap(a[i], a[pivot]);
        for (int k = 0; k < size; k++) {
            if (k == i)
                continue;
            const double factor = a[k][i] / a[i][i];
            for (int j = i; j <= 2 * size; j++)
                a[k][j] -= factor * a[i][j];
        }
    }
    for (int i = 0; i < size; i++) {
        fit.coefficient.push_back(a[i][2 * size] / a[i][i]);
        fit.inverseDiagonal.push_back(a[i][size + i] / a[i][i]);
        fit.explained += fit.coefficient[i] * fit.projection[i];
    }
    return fit;
}

// Fits harmonics 1..H of `bin` cycles per block, H the highest (up to 9) at least a bin below n / 2.
inline ExactHarmonics exactHarmonics(const std::vector<double> &x, double bin)
{
    const int n = static_cast<int>(x.size());
    const int highest = highestHarmonicBelowHalf(n, bin);
    const int size = 1 + 2 * highest;
    const std::vector<double> coefficient = directLeastSquares(x, bin, highest).coefficient;
    ExactHarmonics exact;
    exact.amplitude.assign(highest + 1, 0.0);
    double harmonics = 0;
    for (int h = 1; h <= highest; h++) {
        exact.amplitude[h] = std::hypot(coefficient[2 * h - 1], coefficient[2 * h]);
        if (h >= 2)
            harmonics += exact.amplitude[h] * exact.amplitude[h];
    }
    double residual = 0;
    for (int t = 0; t < n; t++) {
        double fitted = coefficient[0];
        for (int h = 1; h <= highest; h++)
            fitted += coefficient[2 * h - 1] * std::cos(2 * M_PI * h * bin * t / n) +
                      coefficient[2 * h] * std::sin(2 * M_PI * h * bin * t / n);
        residual += (x[t] - fitted) * (x[t] - fitted);
    }
    exact.noisePower = residual / (n - size);
    const double fundamental = exact.amplitude[1] * exact.amplitude[1];
    exact.thd = std::sqrt(harmonics / fundamental);
    exact.noiseShareOfThdSquared = (highest - 1) * 4 * exact.noisePower / n / fundamental;
    return exact;
}

// A sine of `amplitude` rounded to the 8-bit input's steps of 1/127, as the sound card delivers it.
inline std::vector<double> eightBitSine(int n, double bin, double amplitude, double phase)
{
    std::vector<double> x(static_cast<size_t>(n));
    for (int t = 0; t < n; t++)
        x[static_cast<size_t>(t)] = std::round(127 * amplitude * std::sin(2 * M_PI * bin * t / n + phase)) / 127;
    return x;
}

}  // namespace testsignals
