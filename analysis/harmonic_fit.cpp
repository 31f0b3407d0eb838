// Least-squares harmonic fit: a search for the frequency whose sine explains most of the
// block, then one linear fit of DC and harmonics 1..H, solved through the normal equations. The Gram
// matrix of the cosines and sines comes in closed form (sums of geometric series); only the projections
// of the samples are summed.
#include "harmonic_fit.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace {

constexpr double Pi = 3.141592653589793;

// sum over t = 0..n-1 of e^(i beta t).
std::complex<double> GeometricSum(double beta, int n)
{
    const double half = std::sin(beta / 2);
    if (std::fabs(half) < 1e-12)
        return {static_cast<double>(n), 0.0};
    return std::polar(std::sin(n * beta / 2) / half, beta * (n - 1) / 2);
}

// The normal equations of the fit of DC and harmonics 1..h at `theta` radians per sample: unknowns DC,
// then the cosine and the sine of each harmonic.
struct NormalEquations {
    int size;
    std::vector<double> gram;        // size x size, symmetric
    std::vector<double> projection;  // the samples' projection on each function
};

NormalEquations Gram(double theta, int n, int harmonics)
{
    const int size = 1 + 2 * harmonics;
    NormalEquations equations{size, std::vector<double>(static_cast<size_t>(size * size)), {}};
    std::vector<std::complex<double>> sums(static_cast<size_t>(2 * harmonics + 1));
    for (int m = 0; m <= 2 * harmonics; m++)
        sums[m] = GeometricSum(m * theta, n);
    // sum of e^(i m theta t) for negative m is the conjugate.
    const auto c = [&](int m) { return sums[std::abs(m)].real(); };
    const auto s = [&](int m) { return m < 0 ? -sums[-m].imag() : sums[m].imag(); };
    auto at = [&](int row, int column) -> double & { return equations.gram[row * size + column]; };
    at(0, 0) = n;
    for (int h = 1; h <= harmonics; h++) {
        at(0, 2 * h - 1) = at(2 * h - 1, 0) = c(h);
        at(0, 2 * h) = at(2 * h, 0) = s(h);
        for (int k = 1; k <= harmonics; k++) {
            at(2 * h - 1, 2 * k - 1) = (c(h - k) + c(h + k)) / 2;
            at(2 * h, 2 * k) = (c(h - k) - c(h + k)) / 2;
            at(2 * h - 1, 2 * k) = at(2 * k, 2 * h - 1) = (s(k + h) + s(k - h)) / 2;
        }
    }
    return equations;
}

// a * b without the library's care for infinities, which costs a call per product; the phasors multiplied
// here are finite.
std::complex<double> Times(std::complex<double> a, std::complex<double> b)
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// Calls visit(t, e^(i theta t)) for t = 0..n-1: the phasor by rotation from sample to sample, set afresh
// every 256 samples so rounding cannot build up.
template <typename Visit>
void ForEachSample(int n, double theta, Visit visit)
{
    const std::complex<double> rotation = std::polar(1.0, theta);
    std::complex<double> step = 1.0;
    for (int t = 0; t < n; t++) {
        step = t % 256 == 0 ? std::polar(1.0, theta * t) : Times(step, rotation);
        visit(t, step);
    }
}

// The samples' projections on DC and on each harmonic's cosine and sine.
std::vector<double> Projections(const double *x, int n, double theta, int harmonics)
{
    std::vector<double> projection(static_cast<size_t>(1 + 2 * harmonics), 0.0);
    ForEachSample(n, theta, [&](int t, std::complex<double> step) {
        std::complex<double> z = 1.0;
        projection[0] += x[t];
        for (int h = 1; h <= harmonics; h++) {
            z = Times(z, step);
            projection[2 * h - 1] += x[t] * z.real();
            projection[2 * h] += x[t] * z.imag();
        }
    });
    return projection;
}

// Cholesky factor of the symmetric matrix in place (lower triangle); false when it is not positive
// definite enough to solve.
bool Factor(std::vector<double> &a, int size)
{
    for (int j = 0; j < size; j++) {
        double diagonal = a[j * size + j];
        for (int k = 0; k < j; k++)
            diagonal -= a[j * size + k] * a[j * size + k];
        if (!(diagonal > 1e-9 * a[j * size + j]) || !(diagonal > 0))
            return false;
        a[j * size + j] = std::sqrt(diagonal);
        for (int i = j + 1; i < size; i++) {
            double sum = a[i * size + j];
            for (int k = 0; k < j; k++)
                sum -= a[i * size + k] * a[j * size + k];
            a[i * size + j] = sum / a[j * size + j];
        }
    }
    return true;
}

std::vector<double> Solve(const std::vector<double> &factor, int size, std::vector<double> b)
{
    for (int i = 0; i < size; i++) {
        for (int k = 0; k < i; k++)
            b[i] -= factor[i * size + k] * b[k];
        b[i] /= factor[i * size + i];
    }
    for (int i = size - 1; i >= 0; i--) {
        for (int k = i + 1; k < size; k++)
            b[i] -= factor[k * size + i] * b[k];
        b[i] /= factor[i * size + i];
    }
    return b;
}

// The power a single sine (with DC) at `bin` explains: projection' Gram^-1 projection, per sample.
double ExplainedPower(const double *x, int n, double bin)
{
    const double theta = 2 * Pi * bin / n;
    NormalEquations equations = Gram(theta, n, 1);
    equations.projection = Projections(x, n, theta, 1);
    if (!Factor(equations.gram, equations.size))
        return 0;
    const std::vector<double> solution = Solve(equations.gram, equations.size, equations.projection);
    double explained = 0;
    for (int i = 0; i < equations.size; i++)
        explained += solution[i] * equations.projection[i];
    return explained / n;
}

// The peak of a smooth function near `centre`: the vertex of the parabola through centre - step, centre and
// centre + step, kept within a step of the centre (the centre itself where the three do not bend down).
template <typename Function>
double Vertex(Function f, double centre, double step)
{
    const double below = f(centre - step);
    const double middle = f(centre);
    const double above = f(centre + step);
    const double bend = below - 2 * middle + above;
    if (!(bend < 0))
        return centre;
    return centre + step * std::clamp((below - above) / (2 * bend), -1.0, 1.0);
}

// DC and harmonics 1..H fitted at `bin`, H the highest at least a bin below n / 2.
struct Solution {
    int harmonics = 0;
    NormalEquations equations;
    std::vector<double> solution;

    // Takes harmonics 2..H of the fit out of x.
    void subtractHarmonics(double *x, int n, double bin) const
    {
        ForEachSample(n, 2 * Pi * bin / n, [&](int t, std::complex<double> step) {
            std::complex<double> z = step;
            for (int h = 2; h <= harmonics; h++) {
                z = Times(z, step);
                x[t] -= solution[2 * h - 1] * z.real() + solution[2 * h] * z.imag();
            }
        });
    }
};

bool FitAt(const double *x, int n, double bin, Solution &fitted)
{
    int harmonics = 1;
    while (harmonics < HighestHarmonic && (harmonics + 1) * bin <= n / 2.0 - 1)
        harmonics++;
    const double theta = 2 * Pi * bin / n;
    fitted.harmonics = harmonics;
    fitted.equations = Gram(theta, n, harmonics);
    fitted.equations.projection = Projections(x, n, theta, harmonics);
    if (!Factor(fitted.equations.gram, fitted.equations.size))
        return false;
    fitted.solution = Solve(fitted.equations.gram, fitted.equations.size, fitted.equations.projection);
    return true;
}

}  // namespace

int FitHarmonics(const double *x, int n, double approximateBin, HarmonicFit *fit)
{
    if (n < 64)
        return CountBelowTwoErr;
    if (!(approximateBin >= 1 && approximateBin <= n / 2.0 - 1))
        return CountBelowOneErr;

    // The sine that explains most of the block: a look every half bin up to two bins either side of the
    // spectral peak (a low tone's peak may lie a bin or more off under a wide window), then the vertex of
    // the parabola through the best look and its neighbours, twice, ever closer.
    const double lowest = 1.0;
    const double highestBin = n / 2.0 - 1;
    const auto single = [&](const double *samples) {
        return [samples, n, lowest, highestBin](double b) {
            return ExplainedPower(samples, n, std::clamp(b, lowest, highestBin));
        };
    };
    double bin = approximateBin;
    double bestPower = -1;
    for (int look = -4; look <= 4; look++) {
        const double candidate = std::clamp(approximateBin + look / 2.0, lowest, highestBin);
        const double power = single(x)(candidate);
        if (power > bestPower) {
            bestPower = power;
            bin = candidate;
        }
    }
    bin = Vertex(single(x), bin, 0.125);
    bin = Vertex(single(x), bin, 0.01);
    Solution fitted;
    if (!FitAt(x, n, bin, fitted))
        return CountBelowTwoErr;
    // Harmonics near the tone (a low tone's lie a few bins off) pull a lone sine's best frequency aside:
    // it is refined once more on the block less its fitted harmonics.
    std::vector<double> tone(x, x + n);
    fitted.subtractHarmonics(tone.data(), n, bin);
    bin = std::clamp(Vertex(single(tone.data()), bin, 1e-3), lowest, highestBin);
    if (!FitAt(x, n, bin, fitted))
        return CountBelowTwoErr;
    const int harmonics = fitted.harmonics;
    const int size = fitted.equations.size;
    const std::vector<double> &solution = fitted.solution;
    const NormalEquations &equations = fitted.equations;

    // The noise: what the fit leaves, over the degrees of freedom left. Its expected share of a fitted
    // coefficient's square is the noise power times that coefficient's diagonal of the inverse Gram matrix.
    double squares = 0;
    for (int t = 0; t < n; t++)
        squares += x[t] * x[t];
    double explained = 0;
    for (int i = 0; i < size; i++)
        explained += solution[i] * equations.projection[i];
    const double noise = std::max(0.0, squares - explained) / (n - size);

    *fit = HarmonicFit{};
    fit->bin = bin;
    fit->harmonics = harmonics;
    fit->noisePower = noise;
    double distortion = 0;
    for (int h = 1; h <= harmonics; h++) {
        std::vector<double> unit(static_cast<size_t>(size), 0.0);
        unit[2 * h - 1] = 1;
        const double cosineVariance = Solve(equations.gram, size, unit)[2 * h - 1];
        unit[2 * h - 1] = 0;
        unit[2 * h] = 1;
        const double sineVariance = Solve(equations.gram, size, unit)[2 * h];
        const double amplitudeSquared = solution[2 * h - 1] * solution[2 * h - 1] + solution[2 * h] * solution[2 * h];
        fit->power[h] = std::max(0.0, amplitudeSquared - noise * (cosineVariance + sineVariance)) / 2;
        if (h >= 2)
            distortion += fit->power[h];
    }
    fit->thdRatio = fit->power[1] > 0 ? std::sqrt(distortion / fit->power[1]) : 0;
    return 0;
}
