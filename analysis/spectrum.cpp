// Hann window, split-radix real FFT (Sorensen, Jones, Heideman and Burrus, 1987) and power spectrum.
#include "spectrum.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double HalfPi = 1.5707963267948966;
constexpr double SqrtHalf = 0.7071067811865476;
// The longest length whose bit-reversal pairs, and stage whose twiddle factors, are kept in tables: the
// analyser's longest spectrum.
constexpr long LongestTabled = 65536;

// Calls swap(i, j) for each pair of indices that bit reversal over log2 n bits exchanges (i < j); j follows i
// as its bit reversal.
template <typename Swap>
void ForEachReversedPair(long n, Swap swap)
{
    long j = 0;
    for (long i = 1; i < n; i++) {
        long k = n / 2;
        while (j + k >= n)
            k /= 2;
        j = k + j % k;
        if (i < j)
            swap(i, j);
    }
}

// The pairs that bit reversal exchanges for the length reordered last, for each thread: the instruments
// transform blocks of one length at every display tick.
thread_local std::vector<std::pair<int, int>> reversedPairs;
thread_local long reversedLength = 0;

// Reorders x into bit-reversed index order, from the table of pairs when it holds (or can be made for) n.
void BitReverse(double *x, long n)
{
    if (reversedLength != n && n <= LongestTabled) {
        reversedLength = 0;
        try {
            reversedPairs.clear();
            ForEachReversedPair(n, [](long i, long j) { reversedPairs.emplace_back(static_cast<int>(i), static_cast<int>(j)); });
            reversedLength = n;
        } catch (const std::bad_alloc &) {
            reversedPairs.clear();
        }
    }
    if (reversedLength == n) {
        for (const auto &pair : reversedPairs)
            std::swap(x[pair.first], x[pair.second]);
        return;
    }
    ForEachReversedPair(n, [x](long i, long j) { std::swap(x[i], x[j]); });
}

// The length-2 butterflies of every leading pair that the split-radix index pattern selects.
void LengthTwoButterflies(double *x, long n)
{
    long is = 0;
    long id = 4;
    do {
        for (long i0 = is; i0 < n; i0 += id) {
            const double t = x[i0];
            x[i0] = t + x[i0 + 1];
            x[i0 + 1] = t - x[i0 + 1];
        }
        is = 2 * id - 2;
        id = 4 * id;
    } while (is < n);
}

// A twiddled butterfly's factors: the cosines and sines of its angle a and of 3a.
struct Twiddle {
    double cc1, ss1, cc3, ss3;
};

// The angles of a stage's twiddle factors, a = j e and a3 = 3 j e for j = 1, 2 ..., reached by repeated
// addition as the transform has always reached them, so a factor taken from the table is the one it
// would have evaluated.
struct TwiddleAngles {
    double e, a, a3;
    explicit TwiddleAngles(double step) : e(step), a(step), a3(3.0 * step) {}
    Twiddle Next()
    {
        const Twiddle w{std::cos(a), std::sin(a), std::cos(a3), std::sin(a3)};
        a3 = a3 + 3.0 * e;
        a = a + e;
        return w;
    }
};

// The twiddle factors of every stage up to the longest transformed yet (at most LongestTabled), for each
// thread: a stage's factors depend on its length alone, and its j-th is at index len/8 + j, so the stages
// fill disjoint ranges. The sines and cosines were most of the transform's cost at the instruments' length.
thread_local std::vector<Twiddle> twiddles;
thread_local long tabledLength = 0;

// The table for stages up to min(n, LongestTabled); stages beyond it evaluate their factors as they go
// (as all do when the table cannot be made).
void TableTwiddles(long n)
{
    const long longest = std::min(n, LongestTabled);
    if (longest <= tabledLength)
        return;
    try {
        twiddles.resize(static_cast<size_t>(longest / 4));
    } catch (const std::bad_alloc &) {
        return;
    }
    double e = HalfPi;
    for (long len = 4; len <= longest; len *= 2) {
        if (len > tabledLength) {
            TwiddleAngles angles(e);
            for (long j = 1; j < len / 8; j++)
                twiddles[static_cast<size_t>(len / 8 + j)] = angles.Next();
        }
        e = e * 0.5;
    }
    tabledLength = longest;
}

// Calls visit(i) for the start i of every block of a stage of length len that the split-radix index pattern
// selects.
template <typename Visit>
void ForEachStageBlock(long n, long len, Visit visit)
{
    long is = 0;
    long id = 2 * len;
    do {
        for (long i = is; i < n; i += id)
            visit(i);
        is = 2 * id - len;
        id = 4 * id;
    } while (is < n);
}

// One L-shaped stage of length len: the butterflies without twiddle factors (and those by pi/4),
// then the twiddled ones for j = 1 .. len/8 - 1, their factors from the table when it holds the stage.
// Every butterfly of a stage touches elements of its own, so their order does not change the result: with
// the table, each block is done whole before the next (the long stages' blocks then stay in the cache);
// without it, each factor is worked out once and used on every block.
void LShapedStage(double *x, long n, long len, double e)
{
    const long q = len / 4;
    const long h = len / 8;

    ForEachStageBlock(n, len, [x, q, h](long i) {
        long i1 = i;
        long i2 = i1 + q;
        long i3 = i2 + q;
        long i4 = i3 + q;
        double t1 = x[i4] + x[i3];
        x[i4] = x[i4] - x[i3];
        x[i3] = x[i1] - t1;
        x[i1] = x[i1] + t1;
        if (q != 1) {
            i1 += h;
            i2 += h;
            i3 += h;
            i4 += h;
            t1 = (x[i3] + x[i4]) * SqrtHalf;
            const double t2 = (x[i3] - x[i4]) * SqrtHalf;
            x[i4] = x[i2] - t1;
            x[i3] = -x[i2] - t1;
            x[i2] = x[i1] - t2;
            x[i1] = x[i1] + t2;
        }
    });

    const auto twiddled = [x, q](long i, long j, const Twiddle &w) {
        const long i1 = i + j;
        const long i2 = i1 + q;
        const long i3 = i2 + q;
        const long i4 = i3 + q;
        const long i5 = i + q - j;
        const long i6 = i5 + q;
        const long i7 = i6 + q;
        const long i8 = i7 + q;
        const double t1 = x[i3] * w.cc1 + x[i7] * w.ss1;
        const double t2 = x[i7] * w.cc1 - x[i3] * w.ss1;
        double t3 = x[i4] * w.cc3 + x[i8] * w.ss3;
        double t4 = x[i8] * w.cc3 - x[i4] * w.ss3;
        const double t5 = t1 + t3;
        const double t6 = t2 + t4;
        t3 = t1 - t3;
        t4 = t2 - t4;
        x[i8] = x[i6] + t6;
        x[i3] = t6 - x[i6];
        x[i4] = x[i2] - t3;
        x[i7] = -x[i2] - t3;
        x[i6] = x[i1] - t5;
        x[i1] = x[i1] + t5;
        x[i2] = x[i5] + t4;
        x[i5] = x[i5] - t4;
    };
    if (len <= tabledLength) {
        const Twiddle *table = twiddles.data() + h;
        ForEachStageBlock(n, len, [&](long i) {
            for (long j = 1; j < h; j++)
                twiddled(i, j, table[j]);
        });
        return;
    }
    TwiddleAngles angles(e);
    for (long j = 1; j < h; j++) {
        const Twiddle w = angles.Next();
        ForEachStageBlock(n, len, [&](long i) { twiddled(i, j, w); });
    }
}

} // namespace

namespace {

// The weights of the length windowed last, sin²(a) for a = kπ/n reached by repeated addition, as the
// window has always computed them: the instruments window blocks of one length at every display tick,
// and the sines were most of the window's cost.
thread_local std::vector<double> hannWeights;
thread_local int hannLength = 0;

} // namespace

const double *HannWeights(int n)
{
    if (n < 1)
        return nullptr;
    if (hannLength == n)
        return hannWeights.data();
    const int last = HannLastWeighted(n);
    hannLength = 0;
    try {
        hannWeights.assign(static_cast<size_t>(last) + 1, 0.0);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    const double step = Pi / n;
    double a = step;
    for (int k = 1; k <= last; k++) {
        const double s = std::sin(a);
        hannWeights[static_cast<size_t>(k)] = s * s;
        a = a + step;
    }
    hannLength = n;
    return hannWeights.data();
}

int HanWin(double *x, int n)
{
    if (n < 1)
        return CountBelowOneErr;
    const double *weights = HannWeights(n);
    if (!weights)
        return OutOfMemoryErr;
    const int last = HannLastWeighted(n);
    x[0] = 0.0;
    for (int k = 1; k <= last; k++) {
        const double w = weights[k];
        x[n - k] = x[n - k] * w;
        x[k] = x[k] * w;
    }
    return 0;
}

int SpReFFT(double *x, int n, int m)
{
    if (n <= 1)
        return 0;
    // The index arithmetic below reaches past the array unless n is exactly 2^m.
    if (m < 1 || m > 30 || n != (1 << m))
        return NotPowerOfTwoErr;

    TableTwiddles(n);
    BitReverse(x, n);
    LengthTwoButterflies(x, n);
    double e = HalfPi;
    for (long len = 4; len <= n; len *= 2) {
        LShapedStage(x, n, len, e);
        e = e * 0.5;
    }
    return 0;
}

int Spectrum(double *x, int n)
{
    if (n < 1)
        return CountBelowOneErr;
    if ((n & (n - 1)) != 0)
        return NotPowerOfTwoErr;
    if (n == 1) {
        x[0] = x[0] * x[0];
        return 0;
    }
    int m = 1;
    for (int half = n; half > 2; half /= 2)
        m++;
    SpReFFT(x, n, m);

    const double s = 1.0 / (static_cast<double>(n) * n);
    x[0] = x[0] * x[0] * s;
    for (int k = 1; k < n / 2; k++) {
        const double p = (x[k] * x[k] + x[n - k] * x[n - k]) * s;
        x[n - k] = p;
        x[k] = p;
    }
    x[n / 2] = x[n / 2] * x[n / 2] * s;
    return 0;
}
