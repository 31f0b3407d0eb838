// The harmonic fit against the exact distortion of the very samples (a direct least-squares fit at the
// frequency synthesised): known harmonics under every window's peak, tones a few bins from DC, and sines
// rounded to 8 bits, whose distortion lies near the noise.
#include "spectral_test_support.h"

#include "exact_harmonics.h"
#include "harmonic_fit.h"
#include "spectral_peak.h"
#include "spectral_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace spectraltest;

// The fit started from the spectral peak the analyser finds under `window`.
HarmonicFit Fit(const std::vector<double> &block, int window)
{
    const int n = static_cast<int>(block.size());
    const std::vector<double> power = PowerSpectrum(block, window);
    WindowFigures shape{};
    EXPECT_EQ(GetWindowFigures(window, &shape), 0);
    SpectralPeak peak{};
    EXPECT_EQ(FindSpectralPeak(power.data(), n / 2, shape.mainLobeBins + 1, window, n, &peak), 0);
    HarmonicFit fit{};
    EXPECT_EQ(FitHarmonics(block.data(), n, peak.bin, &fit), 0);
    return fit;
}

// 1000 Hz at 0.5 with a 1 % second harmonic, between bins: the same under every window, the rectangular
// one included (whose leakage the spectrum's bins cannot tell from the harmonic).
TEST(FitHarmonics, OnePercentSecondHarmonicReadsOnePercentUnderEveryWindow)
{
    const double f = 1000.0 * BlockSize / 44100.0;
    for (double phase : {0.0, 1.3, 2.5}) {
        const std::vector<double> block = Tones({{f, 0.5, 0.4}, {2 * f, 0.005, phase}});
        const double exact = testsignals::exactHarmonics(block, f).thd;
        EXPECT_NEAR(exact, 0.01, 1e-12);
        for (int window = 0; window < WINDOW_COUNT; window++) {
            const HarmonicFit fit = Fit(block, window);
            EXPECT_NEAR(fit.bin, f, 1e-3) << "window " << window;
            EXPECT_NEAR(fit.thdRatio, exact, 1e-5) << "window " << window << ", phase " << phase;
            EXPECT_EQ(fit.harmonics, 9);
        }
    }
}

// The analyser fits the frames of its longer spectra as it fits a block: 1 % at every FFT length.
TEST(FitHarmonics, OnePercentSecondHarmonicReadsOnePercentAtEveryFftLength)
{
    for (int n : FftLengths) {
        const double f = 1000.0 * n / 44100.0;
        const std::vector<double> block = Tones({{f, 0.5, 0.4}, {2 * f, 0.005, 1.3}}, n);
        const HarmonicFit fit = Fit(block, WINDOW_HANN);
        EXPECT_NEAR(fit.bin, f, 1e-3) << n << " points";
        EXPECT_NEAR(fit.thdRatio, 0.01, 1e-5) << n << " points";
        EXPECT_EQ(fit.harmonics, 9);
    }
}

// 55.5 Hz is 2.58 bins: its harmonics lie inside one another's main lobes, and every window's peak lies off.
TEST(FitHarmonics, ToneAFewBinsFromDcKeepsItsHarmonics)
{
    const double f = 55.5 * BlockSize / 44100.0;
    for (double phase : {0.0, 1.3, 2.5}) {
        const std::vector<double> block = Tones({{f, 0.5, 0.4}, {2 * f, 0.005, phase}, {3 * f, 0.002, 0.7}});
        const double exact = testsignals::exactHarmonics(block, f).thd;
        for (int window = 0; window < WINDOW_COUNT; window++) {
            const HarmonicFit fit = Fit(block, window);
            EXPECT_NEAR(fit.thdRatio, exact, 0.01 * exact) << "window " << window << ", phase " << phase;
        }
    }
}

// A sine rounded to 8 bits: its distortion lies near the rounding noise (q² / 12, q = 1/127). The fit takes
// the noise's expected share out of each harmonic, so it reads the exact figure less at most about that
// share: |fit² - exact²| within twice the noise's share of THD², for tones from 100 Hz to 9 kHz.
TEST(FitHarmonics, EightBitSinesReadTheirExactDistortionWithinTheNoise)
{
    std::printf("%8s %5s %6s | %9s %9s %9s\n", "Hz", "FS", "phase", "exact %", "fit %", "noise %");
    for (double hz : {55.5, 100.0, 440.0, 1000.0, 4321.0, 9000.0}) {
        for (double amplitude : {0.1, 0.5, 0.99}) {
            for (double phase : {0.0, 1.1}) {
                const double f = hz * BlockSize / 44100.0;
                const std::vector<double> block = testsignals::eightBitSine(BlockSize, f, amplitude, phase);
                const testsignals::ExactHarmonics exact = testsignals::exactHarmonics(block, f);
                const HarmonicFit fit = Fit(block, WINDOW_HANN);
                std::printf("%8.1f %5.2f %6.1f | %9.4f %9.4f %9.4f\n", hz, amplitude, phase, 100 * exact.thd,
                            100 * fit.thdRatio, 100 * std::sqrt(exact.noiseShareOfThdSquared));
                EXPECT_NEAR(fit.thdRatio * fit.thdRatio, exact.thd * exact.thd, 2 * exact.noiseShareOfThdSquared)
                    << hz << " Hz at " << amplitude << " FS, phase " << phase;
                EXPECT_NEAR(fit.bin, f, 1e-3);
            }
        }
    }
}

TEST(FitHarmonics, PureToneHasNoDistortionAndHarmonicsStopBelowHalfTheRate)
{
    const HarmonicFit fit = Fit(Tones({{300.3, 0.7, 0.2}}), WINDOW_HANN);
    EXPECT_LT(fit.thdRatio, 1e-6);
    EXPECT_NEAR(fit.power[1], 0.7 * 0.7 / 2, 1e-9);
    EXPECT_EQ(fit.harmonics, 3);  // 3 x 300.3 = 900.9 bins; the 4th, 1201.2, lies past 1024
    EXPECT_LT(fit.noisePower, 1e-10);  // the refined frequency within 1e-5 bin
}

// The fit's search done the plain way, as an oracle: every sum taken sample by sample with the library's
// sine and cosine (testsignals::directLeastSquares). A look every half bin within two bins of the start,
// the vertex of the parabola through the best look and its neighbours 1/8 bin apart, then 1/100 bin apart;
// harmonics 2..H fitted there and taken out of the samples, the vertex 1/1000 bin apart on what is left; and
// the fit at that frequency, each harmonic's power less the noise's expected share.
struct SearchedFit {
    double bin = 0;
    std::vector<double> power;  // power[h], h = 1..H
    double noisePower = 0;
};

SearchedFit SearchDirectly(const std::vector<double> &x, double start)
{
    const int n = static_cast<int>(x.size());
    const auto explained = [n](const std::vector<double> &samples, double bin) {
        return testsignals::directLeastSquares(samples, std::clamp(bin, 1.0, n / 2.0 - 1), 1).explained / n;
    };
    const auto vertex = [&](const std::vector<double> &samples, double centre, double step) {
        const double below = explained(samples, centre - step);
        const double middle = explained(samples, centre);
        const double above = explained(samples, centre + step);
        const double bend = below - 2 * middle + above;
        return bend < 0 ? centre + step * std::clamp((below - above) / (2 * bend), -1.0, 1.0) : centre;
    };
    double bin = start;
    double best = -1;
    for (int look = -4; look <= 4; look++) {
        const double candidate = std::clamp(start + look / 2.0, 1.0, n / 2.0 - 1);
        if (explained(x, candidate) > best) {
            best = explained(x, candidate);
            bin = candidate;
        }
    }
    bin = vertex(x, vertex(x, bin, 0.125), 0.01);
    const int highest = testsignals::highestHarmonicBelowHalf(n, bin);
    const std::vector<double> first = testsignals::directLeastSquares(x, bin, highest).coefficient;
    std::vector<double> tone = x;
    for (int t = 0; t < n; t++)
        for (int h = 2; h <= highest; h++)
            tone[t] -= first[2 * h - 1] * std::cos(2 * Pi * h * bin * t / n) + first[2 * h] * std::sin(2 * Pi * h * bin * t / n);
    SearchedFit searched;
    searched.bin = std::clamp(vertex(tone, bin, 1e-3), 1.0, n / 2.0 - 1);
    const int harmonics = testsignals::highestHarmonicBelowHalf(n, searched.bin);
    const testsignals::DirectLeastSquares fit = testsignals::directLeastSquares(x, searched.bin, harmonics);
    double squares = 0;
    for (double sample : x)
        squares += sample * sample;
    const int size = 1 + 2 * harmonics;
    searched.noisePower = std::max(0.0, squares - fit.explained) / (n - size);
    searched.power.assign(harmonics + 1, 0.0);
    for (int h = 1; h <= harmonics; h++) {
        const double amplitudeSquared = fit.coefficient[2 * h - 1] * fit.coefficient[2 * h - 1] +
                                        fit.coefficient[2 * h] * fit.coefficient[2 * h];
        const double noiseShare = searched.noisePower * (fit.inverseDiagonal[2 * h - 1] + fit.inverseDiagonal[2 * h]);
        searched.power[h] = std::max(0.0, amplitudeSquared - noiseShare) / 2;
    }
    return searched;
}

// The fit's sums (over the block folded about its centre, phasors turned from sample to sample, harmonics
// taken out in that folded form) give the plain search's results to rounding: frequency, every harmonic's
// power and the noise, for even and odd block lengths, tones from a bin to near the top of the band, with
// noise, DC, a sawtooth's many harmonics and 8-bit rounding.
TEST(FitHarmonics, GivesThePlainSearchsResultsToRounding)
{
    struct Case {
        const char *name;
        int n;
        double bin;
        double start;    // where the search starts, the spectral peak's place
        double noise;    // standard deviation of the added noise
        bool eightBits;  // rounded to the 8-bit input's steps
    };
    const Case cases[] = {
        {"sawtooth, 8 bins", 2048, 8.0, 8.0, 0.0, true},
        {"low tone between bins", 2048, 2.58, 3.0, 1e-3, false},
        {"odd length", 2047, 46.37, 46.0, 1e-4, false},
        {"short odd length, a bin from DC", 1001, 1.6, 1.0, 1e-3, true},
        {"mid band, start 1.4 bins off", 2048, 300.3, 301.7, 1e-2, false},
        {"near the top of the band", 2048, 1010.2, 1010.0, 1e-3, false},
    };
    std::mt19937 generator(25);
    for (const Case &c : cases) {
        std::normal_distribution<double> noise(0.0, c.noise > 0 ? c.noise : 1.0);
        std::vector<double> x(static_cast<size_t>(c.n));
        for (int t = 0; t < c.n; t++) {
            double value = 0.05 + (c.noise > 0 ? noise(generator) : 0.0);
            for (int h = 1; h * c.bin < c.n / 2.0; h++)  // a sawtooth: harmonic h at 1/h of the tone
                value += 0.6 / h * std::sin(2 * Pi * h * c.bin * t / c.n + 0.3 * h);
            x[static_cast<size_t>(t)] = c.eightBits ? std::round(127 * value) / 127 : value;
        }
        const SearchedFit expected = SearchDirectly(x, c.start);
        HarmonicFit fit{};
        ASSERT_EQ(FitHarmonics(x.data(), c.n, c.start, &fit), 0) << c.name;
        EXPECT_NEAR(fit.bin, expected.bin, 1e-9) << c.name;
        ASSERT_EQ(fit.harmonics, static_cast<int>(expected.power.size()) - 1) << c.name;
        for (int h = 1; h <= fit.harmonics; h++)
            EXPECT_NEAR(fit.power[h], expected.power[h], 1e-10 * expected.power[1]) << c.name << ", harmonic " << h;
        double meanSquare = 0;
        for (double sample : x)
            meanSquare += sample * sample / c.n;
        // The noise is what is left of the samples' squares: it is known to the rounding of their sum.
        EXPECT_NEAR(fit.noisePower, expected.noisePower, 1e-11 * meanSquare) << c.name;
    }
}

TEST(FitHarmonics, RefusesShortBlocksAndTonesOutsideTheBand)
{
    const std::vector<double> block = Tones({{100, 0.5, 0}});
    HarmonicFit fit{};
    EXPECT_EQ(FitHarmonics(block.data(), 32, 10, &fit), CountBelowTwoErr);
    EXPECT_EQ(FitHarmonics(block.data(), BlockSize, 0.5, &fit), CountBelowOneErr);
    EXPECT_EQ(FitHarmonics(block.data(), BlockSize, 1023.5, &fit), CountBelowOneErr);
    EXPECT_EQ(FitHarmonics(block.data(), BlockSize, std::nan(""), &fit), CountBelowOneErr);
}

}  // namespace
