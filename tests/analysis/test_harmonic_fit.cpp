// The harmonic fit against the exact distortion of the very samples (a direct least-squares fit at the
// frequency synthesised): known harmonics under every window's peak, tones a few bins from DC, and sines
// rounded to 8 bits, whose distortion lies near the noise.
#include "spectral_test_support.h"

#include "exact_harmonics.h"
#include "harmonic_fit.h"
#include "spectral_peak.h"
#include "spectral_windows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace spectraltest;

// The fit started from the spectral peak the analyser finds under `window`.
HarmonicFit Fit(const std::vector<double> &block, int window)
{
    const std::vector<double> power = PowerSpectrum(block, window);
    WindowFigures shape{};
    EXPECT_EQ(GetWindowFigures(window, &shape), 0);
    SpectralPeak peak{};
    EXPECT_EQ(FindSpectralPeak(power.data(), BlockSize / 2, shape.mainLobeBins + 1, window, BlockSize, &peak), 0);
    HarmonicFit fit{};
    EXPECT_EQ(FitHarmonics(block.data(), BlockSize, peak.bin, &fit), 0);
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
