// Hann window, real FFT and power spectrum, checked against a direct DFT in long double and against
// the window's and transform's known values.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "spectrum.h"
#include "synthesis.h"

namespace {

// Exactly representable and outside the range of RandomBlock, so finding it unchanged by an exact
// comparison shows that an element was not written.
constexpr double Untouched = -777.25;

// Unscaled sums for all n bins, the mirrored upper half included.
struct Dft {
    std::vector<long double> re, im;
};

// X(k) = sum x[t] e^(-j 2 pi t k / n), with one table of the n roots of unity.
Dft DirectDft(const std::vector<double> &x)
{
    const std::size_t n = x.size();
    const long double pi = 3.141592653589793238462643383279502884L;
    std::vector<long double> c(n), s(n);
    for (std::size_t k = 0; k < n; k++) {
        c[k] = std::cos(2 * pi * k / n);
        s[k] = std::sin(2 * pi * k / n);
    }
    Dft d{std::vector<long double>(n), std::vector<long double>(n)};
    for (std::size_t k = 0; k < n; k++) {
        long double re = 0, im = 0;
        std::size_t index = 0;
        for (std::size_t t = 0; t < n; t++) {
            re += x[t] * c[index];
            im -= x[t] * s[index];
            // Keeps index equal to t * k mod n without forming the product. Both terms are below
            // n, so one subtraction is enough: for n = 8 and k = 3 it runs 0, 3, 6, 1, 4.
            index += k;
            if (index >= n)
                index -= n;
        }
        d.re[k] = re;
        d.im[k] = im;
    }
    return d;
}

std::vector<double> RandomBlock(int n, unsigned seed)
{
    // The engine is seeded from the argument alone, so a failing length can be run again with the
    // same samples.
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> x(n);
    for (double &v : x)
        v = uniform(engine);
    return x;
}

TEST(SpReFFT, MatchesADirectTransformForEveryPowerOfTwo)
{
    for (int m = 1; m <= 12; m++) {
        const int n = 1 << m;
        SCOPED_TRACE("n=" + std::to_string(n));
        std::vector<double> x = RandomBlock(n, 100u + m);
        const Dft d = DirectDft(x);
        long double largest = 0;
        for (int k = 0; k < n; k++)
            largest = std::max(largest, std::hypot(d.re[k], d.im[k]));
        // The tolerance is taken from the largest bin, because rounding errors scale with the
        // whole block and a bin that happens to be near zero could not meet a limit relative to
        // itself.
        const double tolerance = static_cast<double>(1e-9L * largest);

        // The result replaces the input in a packed order: real parts of bins 0 to n/2 first, then
        // imaginary parts backwards from the end. For n = 8, x[0] to x[4] are real parts, and
        // x[7], x[6], x[5] are the imaginary parts of bins 1, 2, 3.
        ASSERT_EQ(SpReFFT(x.data(), n, m), 0);
        for (int k = 0; k <= n / 2; k++)
            ASSERT_NEAR(x[k], static_cast<double>(d.re[k]), tolerance) << "Re k=" << k;
        for (int k = 1; k < n / 2; k++)
            ASSERT_NEAR(x[n - k], static_cast<double>(d.im[k]), tolerance) << "Im k=" << k;
        // The packed order has no place for these two imaginary parts. For real input they are
        // zero, which is confirmed here on the direct sum.
        EXPECT_LT(std::fabs(static_cast<double>(d.im[0])), tolerance);
        EXPECT_LT(std::fabs(static_cast<double>(d.im[n / 2])), tolerance);
    }
}

// The analyser's longer lengths, up to the transform's tables (65536), and one past them, whose longest stage
// takes its factors as it goes: a few bins of each, spread over the spectrum, against the direct sum for
// those bins alone.
TEST(SpReFFT, MatchesDirectBinsAtLongLengths)
{
    const long double pi = 3.141592653589793238462643383279502884L;
    for (int m : {13, 14, 15, 16, 17}) {
        const int n = 1 << m;
        SCOPED_TRACE("n=" + std::to_string(n));
        std::vector<double> x = RandomBlock(n, 300u + m);
        // The transform works in place, so the direct sums need their own copy of the samples.
        const std::vector<double> block = x;
        ASSERT_EQ(SpReFFT(x.data(), n, m), 0);
        const double tolerance = 1e-9 * n;
        // Each bin lies strictly between 0 and n/2, so it has both a real and an imaginary slot.
        // For n = 8192 they are 1, 7, 515, 2047, 2053, 4087 and 4095.
        for (int k : {1, 7, n / 16 + 3, n / 4 - 1, n / 4 + 5, n / 2 - 9, n / 2 - 1}) {
            long double re = 0, im = 0;
            for (int t = 0; t < n; t++) {
                // At n = 131072 the product t * k passes 8 * 10^9, too large for a 32-bit int,
                // hence the wider type. Reducing it modulo n keeps the angle below one turn, where
                // the cosine and sine lose least precision.
                const long double angle = 2 * pi * ((static_cast<long long>(t) * k) % n) / n;
                re += block[t] * std::cos(angle);
                im -= block[t] * std::sin(angle);
            }
            EXPECT_NEAR(x[k], static_cast<double>(re), tolerance) << "Re k=" << k;
            EXPECT_NEAR(x[n - k], static_cast<double>(im), tolerance) << "Im k=" << k;
        }
    }
}

// The table is kept per thread and grows with the longest length seen: a block transforms to the very same
// bits in a thread that starts with it and in one that first transformed longer and shorter blocks.
TEST(SpReFFT, GivesTheSameBitsWhateverWasTransformedBefore)
{
    constexpr int m = 11;
    const std::vector<double> block = RandomBlock(1 << m, 400u);
    // The list holds exponents, not lengths. Each call starts a new thread, so no table carries
    // over from an earlier call, and x is read only after the join.
    const auto transform = [&block](std::vector<int> before) {
        std::vector<double> x = block;
        std::thread worker([&] {
            for (int other : before) {
                std::vector<double> y = RandomBlock(1 << other, 500u + other);
                SpReFFT(y.data(), 1 << other, other);
            }
            SpReFFT(x.data(), 1 << m, m);
        });
        worker.join();
        return x;
    };
    const std::vector<double> first = transform({});
    // The histories differ in kind: shorter blocks only, then one past the table limit followed by
    // a tiny one, then a single longer one.
    EXPECT_EQ(first, transform({4, 9}));
    EXPECT_EQ(first, transform({17, 3}));
    EXPECT_EQ(first, transform({13}));
}

TEST(Spectrum, MatchesADirectTransformForEveryPowerOfTwo)
{
    for (int m = 1; m <= 12; m++) {
        const int n = 1 << m;
        SCOPED_TRACE("n=" + std::to_string(n));
        std::vector<double> x = RandomBlock(n, 200u + m);
        const Dft d = DirectDft(x);
        std::vector<long double> power(n);
        long double largest = 0;
        for (int k = 0; k < n; k++) {
            // Spectrum divides by n squared, so its values do not grow with the block length,
            // unlike the raw sums of SpReFFT.
            power[k] = (d.re[k] * d.re[k] + d.im[k] * d.im[k]) / (static_cast<long double>(n) * n);
            largest = std::max(largest, power[k]);
        }
        const double tolerance = static_cast<double>(1e-9L * largest);

        ASSERT_EQ(Spectrum(x.data(), n), 0);
        for (int k = 0; k < n; k++)
            ASSERT_NEAR(x[k], static_cast<double>(power[k]), tolerance) << "k=" << k;
        // Both halves are filled, and the upper one must be a bit-exact mirror of the lower, so no
        // tolerance is allowed.
        for (int k = 1; k < n; k++)
            ASSERT_EQ(x[k], x[n - k]) << "k=" << k;
    }
}

TEST(SpReFFT, ImpulseAndConstant)
{
    for (int m = 1; m <= 11; m++) {
        const int n = 1 << m;
        SCOPED_TRACE("n=" + std::to_string(n));
        std::vector<double> impulse(n, 0.0);
        impulse[0] = 1.0;
        ASSERT_EQ(SpReFFT(impulse.data(), n, m), 0);
        // An impulse at sample 0 has the transform 1 in every bin. Packed, that is ones up to n/2
        // and then zeros for the imaginary parts.
        for (int k = 0; k < n; k++)
            ASSERT_NEAR(impulse[k], k <= n / 2 ? 1.0 : 0.0, 1e-13) << "k=" << k;

        std::vector<double> constant(n, -0.375);
        ASSERT_EQ(SpReFFT(constant.data(), n, m), 0);
        // All samples add up in bin 0, for n = 2048 to -768, and cancel in every other bin.
        EXPECT_NEAR(constant[0], -0.375 * n, 1e-12 * n);
        for (int k = 1; k < n; k++)
            ASSERT_NEAR(constant[k], 0.0, 1e-12 * n) << "k=" << k;
    }
}

TEST(SpReFFT, RefusesACountThatIsNotTwoToTheM)
{
    struct Case {
        int n, m;
        int expected;
    };
    // Counts below two return 0 and change nothing, even when m does not match, as with -8 and 3.
    // Above that, m must be the exact exponent; 40 and -4 would not even be valid shifts of a
    // 32-bit int.
    for (const Case &c : {Case{8, 2, NotPowerOfTwoErr}, Case{8, 4, NotPowerOfTwoErr}, Case{6, 3, NotPowerOfTwoErr},
                          Case{12, 3, NotPowerOfTwoErr}, Case{16, 0, NotPowerOfTwoErr}, Case{16, -4, NotPowerOfTwoErr},
                          Case{16, 40, NotPowerOfTwoErr}, Case{1, 0, 0}, Case{0, 0, 0}, Case{-8, 3, 0}}) {
        SCOPED_TRACE("n=" + std::to_string(c.n) + " m=" + std::to_string(c.m));
        std::vector<double> x(16, Untouched);
        EXPECT_EQ(SpReFFT(x.data(), c.n, c.m), c.expected);
        EXPECT_EQ(x, std::vector<double>(16, Untouched));
    }
}

TEST(Spectrum, ErrorsLeaveTheArrayUntouched)
{
    struct Case {
        int n;
        int expected;
    };
    for (const Case &c : {Case{0, CountBelowOneErr}, Case{-1, CountBelowOneErr}, Case{-1024, CountBelowOneErr},
                          Case{3, NotPowerOfTwoErr}, Case{6, NotPowerOfTwoErr}, Case{1000, NotPowerOfTwoErr},
                          Case{2047, NotPowerOfTwoErr}, Case{2049, NotPowerOfTwoErr}}) {
        SCOPED_TRACE("n=" + std::to_string(c.n));
        // Longer than the largest count tried, 2049, so a stray write within that count stays
        // inside the vector and shows up in the comparison.
        std::vector<double> x(2100, Untouched);
        EXPECT_EQ(Spectrum(x.data(), c.n), c.expected);
        EXPECT_EQ(x, std::vector<double>(2100, Untouched));
    }
}

TEST(Spectrum, OneAndTwoElements)
{
    double one[2] = {-3.0, Untouched};
    // A single sample is its own transform, so the result is its square. The sentinel after it
    // shows that nothing is written past the count.
    ASSERT_EQ(Spectrum(one, 1), 0);
    EXPECT_EQ(one[0], 9.0);
    EXPECT_EQ(one[1], Untouched);

    double two[3] = {3.0, 1.0, Untouched};
    ASSERT_EQ(Spectrum(two, 2), 0);
    EXPECT_EQ(two[0], 4.0); // ((3 + 1) / 2)^2
    EXPECT_EQ(two[1], 1.0); // ((3 - 1) / 2)^2
    EXPECT_EQ(two[2], Untouched);
}

TEST(Spectrum, HannWindowedSineOfWholePeriods)
{
    // A sine of amplitude A whose 47 periods fill the block: after the window its power sits in bin 47
    // (A^2/16) and in the two bins beside it (A^2/64 each).
    const int n = 2048;
    for (double amplitude : {1.0, 0.5, 0.8}) {
        SCOPED_TRACE("A=" + std::to_string(amplitude));
        std::vector<double> x(n);
        // Reset for each amplitude, since SineWave takes the phase by pointer. The frequency is
        // given in cycles per sample, 47/n.
        double phase = 0.0;
        ASSERT_EQ(SineWave(n, amplitude, 47.0 / n, &phase, x.data()), 0);
        ASSERT_EQ(HanWin(x.data(), n), 0);
        ASSERT_EQ(Spectrum(x.data(), n), 0);
        const double a2 = amplitude * amplitude;
        // Each half of the sine has amplitude A/2; the window's mean of 1/2 makes it A/4 and its
        // cosine term puts A/8 in each neighbour. Squared for A = 0.5, that is 1/64 and 1/256.
        EXPECT_NEAR(x[47], a2 / 16, 1e-12);
        EXPECT_NEAR(x[46], a2 / 64, 1e-12);
        EXPECT_NEAR(x[48], a2 / 64, 1e-12);
        EXPECT_EQ(x[n - 47], x[47]);
        for (int k = 0; k <= n / 2; k++) {
            if (k >= 46 && k <= 48)
                continue;
            // Whole periods leave no leakage beyond the three bins, so only rounding remains here.
            ASSERT_LT(x[k], 1e-20) << "k=" << k;
        }
    }
}

TEST(HanWin, WeightsAreSymmetricWithAnUntouchedMiddle)
{
    const double pi = 3.141592653589793;
    for (int n : {2, 3, 4, 5, 7, 64, 1001, 2048}) {
        SCOPED_TRACE("n=" + std::to_string(n));
        std::vector<double> w(n + 1, 1.0);
        w[n] = Untouched;
        ASSERT_EQ(HanWin(w.data(), n), 0);
        EXPECT_EQ(w[0], 0.0);
        EXPECT_EQ(w[n], Untouched);
        for (int k = 1; k < n; k++) {
            ASSERT_EQ(w[k], w[n - k]) << "k=" << k;
            // The weight is sin^2(pi k / n), with period n and not n - 1: for n = 4 the weights
            // are 0, 0.5, 1, 0.5. The first sample is zeroed and the last, for n above 2, is not.
            const double s = std::sin(pi * k / n);
            ASSERT_NEAR(w[k], s * s, 1e-13) << "k=" << k;
        }
    }

    std::vector<double> x(2048, 3.25);
    ASSERT_EQ(HanWin(x.data(), 2048), 0);
    // At n/2 the weight is exactly 1, so the sample must come back bit for bit. A quarter of the
    // way in it is one half.
    EXPECT_EQ(x[1024], 3.25);
    EXPECT_EQ(x[0], 0.0);
    EXPECT_NEAR(x[512], 3.25 * 0.5, 1e-13);
}

TEST(HanWin, CountEdges)
{
    double x[2] = {Untouched, Untouched};
    EXPECT_EQ(HanWin(x, 0), CountBelowOneErr);
    EXPECT_EQ(HanWin(x, -5), CountBelowOneErr);
    EXPECT_EQ(x[0], Untouched);
    EXPECT_EQ(x[1], Untouched);

    // A block of one has only the weight at k = 0, which is zero, so it is accepted and cleared.
    EXPECT_EQ(HanWin(x, 1), 0);
    EXPECT_EQ(x[0], 0.0);
    EXPECT_EQ(x[1], Untouched);
}

} // namespace
