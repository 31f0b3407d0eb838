// Least-squares harmonic fit: a search for the frequency whose sine explains most of the
// block, then one linear fit of DC and harmonics 1..H, solved through the normal equations. The Gram
// matrix of the cosines and sines comes in closed form (sums of geometric series); only the projections
// of the samples are summed, over the block folded about its centre, every frequency of a step at once.
#include "harmonic_fit.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <utility>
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

// The block folded about its centre c = (n - 1) / 2 into pairs of samples at t = c -+ u: their sums and
// differences. A frequency's sum over the block, sum of x[t] e^(i theta (t - c)), is then the sum over the
// pairs of sum cos(theta u) + i difference sin(theta u): half the samples, and what every frequency shares
// is added once.
struct FoldedBlock {
    int n = 0;
    double middle = 0;          // the sample at u = 0 when n is odd
    double firstU = 0;          // u of the first pair: 0.5, or 1 when n is odd
    std::vector<double> sums;   // x[c + u] + x[c - u], u = firstU, firstU + 1, ...
    std::vector<double> differences;  // x[c + u] - x[c - u]
    double total = 0;           // sum of every sample: the projection on DC

    FoldedBlock(const double *x, int length) : n(length)
    {
        const int pairs = n / 2;
        const int above = n - pairs;  // the first sample past the centre (the middle one when n is odd)
        firstU = n % 2 ? 1.0 : 0.5;
        middle = n % 2 ? x[pairs] : 0.0;
        sums.resize(static_cast<size_t>(pairs));
        differences.resize(static_cast<size_t>(pairs));
        for (int j = 0; j < pairs; j++) {
            sums[j] = x[above + j] + x[pairs - 1 - j];
            differences[j] = x[above + j] - x[pairs - 1 - j];
        }
        total = Total();
    }

    double Total() const
    {
        double sum = middle;
        for (double pairSum : sums)
            sum += pairSum;
        return sum;
    }
};

// The most frequencies turned in one pass: the fit's harmonics, or the frequency search's looks.
constexpr int MostFrequencies = HighestHarmonic;
// The phasor loops run an even number of lanes (a last one turning at frequency 0 when the count is odd),
// so that each pair of lanes fills a vector register.
constexpr int MostLanes = MostFrequencies + MostFrequencies % 2;
// Pairs between phasors set afresh, so rounding cannot build up.
constexpr int PairsPerReset = 128;

// Calls body(std::integral_constant<int, lanes>{}) with lanes the even number from count or count + 1, up to
// MostLanes: the phasor loops below know their number of lanes when compiled, so they run side by side in
// vector registers.
template <typename Body, int... Pairs>
void WithLanes(int count, Body body, std::integer_sequence<int, Pairs...>)
{
    const int lanes = count + count % 2;
    ((lanes == 2 * (Pairs + 1) ? body(std::integral_constant<int, 2 * (Pairs + 1)>{}) : void()), ...);
}

template <typename Body>
void WithLanes(int count, Body body)
{
    WithLanes(count, body, std::make_integer_sequence<int, MostLanes / 2>{});
}

// Calls visit(j, cosine, sine) for each pair j of the folded block, with cosine[k] and sine[k] the cosine
// and sine of theta[k] u_j: each phasor turns by its own rotation from pair to pair, and every
// PairsPerReset pairs it is set from the phasor it was set to last, turned by PairsPerReset rotations at
// once.
template <int Lanes, typename Visit>
void ForEachPair(const FoldedBlock &block, const double *theta, Visit visit)
{
    double cosine[Lanes], sine[Lanes], rotationCos[Lanes], rotationSin[Lanes];
    std::complex<double> start[Lanes], startStep[Lanes];
    for (int k = 0; k < Lanes; k++) {
        rotationCos[k] = std::cos(theta[k]);
        rotationSin[k] = std::sin(theta[k]);
        start[k] = std::polar(1.0, theta[k] * block.firstU);
        startStep[k] = std::polar(1.0, theta[k] * PairsPerReset);
    }
    const int pairs = static_cast<int>(block.sums.size());
    for (int first = 0; first < pairs; first += PairsPerReset) {
        for (int k = 0; k < Lanes; k++) {
            cosine[k] = start[k].real();
            sine[k] = start[k].imag();
            start[k] *= startStep[k];
        }
        const int last = std::min(pairs, first + PairsPerReset);
        for (int j = first; j < last; j++) {
            visit(j, cosine, sine);
            for (int k = 0; k < Lanes; k++) {
                const double turnedCos = cosine[k] * rotationCos[k] - sine[k] * rotationSin[k];
                sine[k] = cosine[k] * rotationSin[k] + sine[k] * rotationCos[k];
                cosine[k] = turnedCos;
            }
        }
    }
}

// sums[k] = sum of x[t] e^(i theta[k] t) over the block, for k < count <= MostFrequencies, in one pass.
void FrequencySums(const FoldedBlock &block, const double *theta, int count, std::complex<double> *sums)
{
    double lanes[MostLanes] = {};
    std::copy(theta, theta + count, lanes);
    WithLanes(count, [&](auto laneCount) {
        constexpr int Lanes = decltype(laneCount)::value;
        double real[Lanes], imaginary[Lanes];
        for (int k = 0; k < Lanes; k++) {
            real[k] = block.middle;
            imaginary[k] = 0;
        }
        ForEachPair<Lanes>(block, lanes, [&](int j, const double *cosine, const double *sine) {
            const double pairSum = block.sums[j];
            const double difference = block.differences[j];
            for (int k = 0; k < Lanes; k++) {
                real[k] += pairSum * cosine[k];
                imaginary[k] += difference * sine[k];
            }
        });
        // From the centre's time back to t = 0.
        const double centre = (block.n - 1) / 2.0;
        for (int k = 0; k < count; k++)
            sums[k] = std::polar(1.0, theta[k] * centre) * std::complex<double>(real[k], imaginary[k]);
    });
}

// The samples' projections on DC and on each harmonic's cosine and sine.
std::vector<double> Projections(const FoldedBlock &block, double theta, int harmonics)
{
    double thetas[MostFrequencies];
    std::complex<double> sums[MostFrequencies];
    for (int h = 1; h <= harmonics; h++)
        thetas[h - 1] = h * theta;
    FrequencySums(block, thetas, harmonics, sums);
    std::vector<double> projection(static_cast<size_t>(1 + 2 * harmonics));
    projection[0] = block.total;
    for (int h = 1; h <= harmonics; h++) {
        projection[2 * h - 1] = sums[h - 1].real();
        projection[2 * h] = sums[h - 1].imag();
    }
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

// Element (i, i) of the inverse of the matrix whose Cholesky factor L is `factor`: with G = L L', that is
// the squared length of L^-1 e_i, whose elements above i are 0.
double InverseDiagonal(const std::vector<double> &factor, int size, int i)
{
    double column[1 + 2 * MostFrequencies];
    double squares = 0;
    for (int row = i; row < size; row++) {
        double value = row == i ? 1.0 : 0.0;
        for (int k = i; k < row; k++)
            value -= factor[row * size + k] * column[k];
        column[row] = value / factor[row * size + row];
        squares += column[row] * column[row];
    }
    return squares;
}

// The power a single sine (with DC) explains at each of `count` bins: projection' Gram^-1 projection, per
// sample; the block summed once for all of them.
void ExplainedPowers(const FoldedBlock &block, const double *bins, int count, double *powers)
{
    const int n = block.n;
    double thetas[MostFrequencies];
    std::complex<double> sums[MostFrequencies];
    for (int k = 0; k < count; k++)
        thetas[k] = 2 * Pi * bins[k] / n;
    FrequencySums(block, thetas, count, sums);
    for (int k = 0; k < count; k++) {
        NormalEquations equations = Gram(thetas[k], n, 1);
        equations.projection = {block.total, sums[k].real(), sums[k].imag()};
        powers[k] = 0;
        if (!Factor(equations.gram, equations.size))
            continue;
        const std::vector<double> solution = Solve(equations.gram, equations.size, equations.projection);
        double explained = 0;
        for (int i = 0; i < equations.size; i++)
            explained += solution[i] * equations.projection[i];
        powers[k] = explained / n;
    }
}

// The peak of a smooth function near `centre`: the vertex of the parabola through centre - step, centre and
// centre + step, kept within a step of the centre (the centre itself where the three do not bend down).
// `f(points, values)` gives the function at the three points at once.
template <typename Function>
double Vertex(Function f, double centre, double step)
{
    const double points[3] = {centre - step, centre, centre + step};
    double values[3];
    f(points, values);
    const double below = values[0];
    const double middle = values[1];
    const double above = values[2];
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

    // Takes harmonics 2..H of the fit out of the folded block. Harmonic h, a cos(h theta t) + b sin(h theta t),
    // is the real part of w e^(i h theta u), w = (a - i b) e^(i h theta c) = p + i q: p cos - q sin at c + u,
    // p cos + q sin at c - u, so it adds 2 p cos(h theta u) to a pair's sum and -2 q sin(h theta u) to its
    // difference, and p to the middle sample.
    void subtractHarmonics(FoldedBlock &block, double bin) const
    {
        if (harmonics < 2)
            return;
        const double theta = 2 * Pi * bin / block.n;
        const double centre = (block.n - 1) / 2.0;
        double thetas[MostLanes] = {}, twiceP[MostLanes] = {}, twiceQ[MostLanes] = {};
        for (int h = 2; h <= harmonics; h++) {
            thetas[h - 2] = h * theta;
            const std::complex<double> w =
                std::complex<double>(solution[2 * h - 1], -solution[2 * h]) * std::polar(1.0, h * theta * centre);
            twiceP[h - 2] = 2 * w.real();
            twiceQ[h - 2] = 2 * w.imag();
            if (block.n % 2)
                block.middle -= w.real();
        }
        WithLanes(harmonics - 1, [&](auto laneCount) {
            constexpr int Lanes = decltype(laneCount)::value;
            ForEachPair<Lanes>(block, thetas, [&](int j, const double *cosine, const double *sine) {
                double sum = 0, difference = 0;
                for (int k = 0; k < Lanes; k++) {
                    sum += twiceP[k] * cosine[k];
                    difference += twiceQ[k] * sine[k];
                }
                block.sums[j] -= sum;
                block.differences[j] += difference;
            });
        });
        block.total = block.Total();
    }
};

bool FitAt(const FoldedBlock &block, double bin, Solution &fitted)
{
    const int n = block.n;
    int harmonics = 1;
    while (harmonics < HighestHarmonic && (harmonics + 1) * bin <= n / 2.0 - 1)
        harmonics++;
    const double theta = 2 * Pi * bin / n;
    fitted.harmonics = harmonics;
    fitted.equations = Gram(theta, n, harmonics);
    fitted.equations.projection = Projections(block, theta, harmonics);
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
    const FoldedBlock block(x, n);
    const auto single = [&](const FoldedBlock &samples) {
        return [&samples, lowest, highestBin](const double *bins, double *powers) {
            const double clamped[3] = {std::clamp(bins[0], lowest, highestBin), std::clamp(bins[1], lowest, highestBin),
                                       std::clamp(bins[2], lowest, highestBin)};
            ExplainedPowers(samples, clamped, 3, powers);
        };
    };
    constexpr int Looks = 9;
    static_assert(Looks <= MostFrequencies);
    double candidates[Looks], powers[Looks];
    for (int look = 0; look < Looks; look++)
        candidates[look] = std::clamp(approximateBin + (look - Looks / 2) / 2.0, lowest, highestBin);
    ExplainedPowers(block, candidates, Looks, powers);
    double bin = approximateBin;
    double bestPower = -1;
    for (int look = 0; look < Looks; look++) {
        if (powers[look] > bestPower) {
            bestPower = powers[look];
            bin = candidates[look];
        }
    }
    // The best look's power is the first vertex's middle.
    bin = Vertex(
        [&](const double *points, double *values) {
            const double ends[2] = {std::clamp(points[0], lowest, highestBin), std::clamp(points[2], lowest, highestBin)};
            double endPowers[2];
            ExplainedPowers(block, ends, 2, endPowers);
            values[0] = endPowers[0];
            values[1] = bestPower;
            values[2] = endPowers[1];
        },
        bin, 0.125);
    bin = Vertex(single(block), bin, 0.01);
    Solution fitted;
    if (!FitAt(block, bin, fitted))
        return CountBelowTwoErr;
    // Harmonics near the tone (a low tone's lie a few bins off) pull a lone sine's best frequency aside:
    // it is refined once more on the block less its fitted harmonics.
    FoldedBlock tone = block;
    fitted.subtractHarmonics(tone, bin);
    bin = std::clamp(Vertex(single(tone), bin, 1e-3), lowest, highestBin);
    if (!FitAt(block, bin, fitted))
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
        const double cosineVariance = InverseDiagonal(equations.gram, size, 2 * h - 1);
        const double sineVariance = InverseDiagonal(equations.gram, size, 2 * h);
        const double amplitudeSquared = solution[2 * h - 1] * solution[2 * h - 1] + solution[2 * h] * solution[2 * h];
        fit->power[h] = std::max(0.0, amplitudeSquared - noise * (cosineVariance + sineVariance)) / 2;
        if (h >= 2)
            distortion += fit->power[h];
    }
    fit->thdRatio = fit->power[1] > 0 ? std::sqrt(distortion / fit->power[1]) : 0;
    return 0;
}
