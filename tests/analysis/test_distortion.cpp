// Distortion figures on synthesised blocks against the figures the synthesis implies: THD of known harmonic
// amplitudes, SNR of a known noise power, SINAD of an ideal rounding quantiser, ENOB from SINAD.
#include "spectral_test_support.h"

#include "distortion.h"
#include "spectral_peak.h"
#include "spectral_windows.h"
#include "synthesis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace spectraltest;

constexpr int Bins = 1024;

DistortionFigures Measure(const std::vector<double> &block, int window)
{
    const std::vector<double> power = PowerSpectrum(block, window);
    DistortionFigures figures{};
    EXPECT_EQ(MeasureDistortion(power.data(), Bins, window, BlockSize, &figures), 0);
    return figures;
}

class EveryLeakyWindow : public ::testing::TestWithParam<int> {};

// 1000 Hz (46.44 bins) with a 1 % second harmonic: neither tone sits on a bin.
TEST_P(EveryLeakyWindow, OnePercentSecondHarmonicReadsOnePercent)
{
    const double f = 1000.0 * BlockSize / 44100.0;
    const DistortionFigures figures = Measure(Tones({{f, 0.5, 0.1}, {2 * f, 0.005, 1.3}}), GetParam());
    EXPECT_NEAR(figures.thdPercent, 1.00, 0.05);
    EXPECT_NEAR(figures.thdDb, -40.0, 0.5);
    EXPECT_NEAR(figures.fundamentalBin, f, 0.05);
}

TEST_P(EveryLeakyWindow, ThdSumsHarmonicsTwoToNineBelowTheLastBin)
{
    // 3000 Hz: harmonics 2 to 7 lie below 22.05 kHz; the 10th at bin 1393 is beyond them.
    const double f = 3000.0 * BlockSize / 44100.0;
    const double amplitudes[] = {0, 0, 0.02, 0.01, 0.005, 0.004, 0.003, 0.002};
    std::vector<Tone> tones = {{f, 0.7, 0}};
    double squares = 0;
    for (int h = 2; h <= 7; h++) {
        tones.push_back({h * f, amplitudes[h], 0.3 * h});
        squares += amplitudes[h] * amplitudes[h];
    }
    const DistortionFigures figures = Measure(Tones(tones), GetParam());
    EXPECT_EQ(figures.harmonics, 6);
    EXPECT_NEAR(figures.thdRatio, std::sqrt(squares) / 0.7, 0.002 * std::sqrt(squares) / 0.7 + 1e-4);
}

TEST_P(EveryLeakyWindow, SnrAndSinadOfKnownNoiseAndDistortion)
{
    // Uniform noise of amplitude a has power a^2 / 3; a 0.5 sine has 0.125; a harmonic of 0.01 adds 5e-5.
    srandnum(4321);
    const double f = 1234.5 * BlockSize / 44100.0;
    std::vector<double> block = Tones({{f, 0.5, 0.4}, {3 * f, 0.01, 0.2}});
    std::vector<double> noise(BlockSize);
    WhiteNoise(BlockSize, 0.01, -1, noise.data());
    double noisePower = 0;
    for (int t = 0; t < BlockSize; t++) {
        block[t] += noise[t];
        noisePower += noise[t] * noise[t] / BlockSize;
    }
    const DistortionFigures figures = Measure(block, GetParam());
    EXPECT_NEAR(figures.snrDb, 10 * std::log10(0.125 / noisePower), 0.5);
    EXPECT_NEAR(figures.sinadDb, 10 * std::log10(0.125 / (noisePower + 5e-5)), 0.5);
    EXPECT_NEAR(figures.thdPercent, 2.0, 0.2);
    EXPECT_DOUBLE_EQ(figures.enob, (figures.sinadDb - 1.76) / 6.02);
}

std::string WindowName(const ::testing::TestParamInfo<int> &info)
{
    const char *const names[] = {"Hann", "Rectangular", "BlackmanHarris", "FlatTop"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Windows, EveryLeakyWindow,
                         ::testing::Values(WINDOW_HANN, WINDOW_BLACKMAN_HARRIS, WINDOW_FLAT_TOP), WindowName);

// A full-scale sine rounded to 8 bits (steps of 1/127): quantisation noise q^2/12 against 1/2.
TEST(MeasureDistortion, SinadOfARoundingQuantiserIsItsTheoreticalFigure)
{
    const double f = 1234.567 * BlockSize / 44100.0;
    std::vector<double> block = Tones({{f, 1.0, 0.2}});
    for (double &v : block)
        v = std::round(v * 127) / 127;
    const double theory = 10 * std::log10(0.5 / (1.0 / 127 / 127 / 12));
    const DistortionFigures figures = Measure(block, WINDOW_HANN);
    EXPECT_NEAR(figures.sinadDb, theory, 0.5);
    EXPECT_NEAR(figures.enob, (theory - 1.76) / 6.02, 0.1);
}

// 150 Hz is 7 bins: its second harmonic lies within Hann's ten bins of it, so the tones' bins are halved
// (counted whole, the harmonic would vanish into the fundamental).
TEST(MeasureDistortion, LowToneKeepsItsHarmonicsBinsApart)
{
    const double f = 150.0 * BlockSize / 44100.0;
    const DistortionFigures hann = Measure(Tones({{f, 0.5, 0.1}, {2 * f, 0.01, 1.3}}), WINDOW_HANN);
    EXPECT_NEAR(hann.thdPercent, 2.0, 0.1);
    const DistortionFigures harris = Measure(Tones({{f, 0.5, 0.1}, {2 * f, 0.01, 1.3}}), WINDOW_BLACKMAN_HARRIS);
    EXPECT_NEAR(harris.thdPercent, 2.0, 0.1);
    std::printf("150 Hz, 2 %% second harmonic: Hann %.3f %%, Blackman-Harris %.3f %%\n", hann.thdPercent, harris.thdPercent);
}

TEST(MeasureDistortion, RectangularWindowMeasuresWholePeriodTones)
{
    const DistortionFigures figures = Measure(Tones({{47, 0.8, 0}, {94, 0.008, 0.5}}), WINDOW_RECTANGULAR);
    EXPECT_NEAR(figures.thdPercent, 1.0, 0.01);
    EXPECT_EQ(figures.fundamentalBin, 47.0);
}

TEST(MeasureDistortion, PureToneAndSilenceGiveBoundedFigures)
{
    const DistortionFigures pure = Measure(Tones({{47, 0.8, 0}}), WINDOW_RECTANGULAR);
    EXPECT_LT(pure.thdDb, -200);
    EXPECT_GT(pure.sinadDb, 200);
    const DistortionFigures silence = Measure(std::vector<double>(BlockSize, 0.0), WINDOW_HANN);
    EXPECT_EQ(silence.thdPercent, 0.0);
    EXPECT_EQ(silence.sinadDb, -300.0);
    EXPECT_TRUE(std::isfinite(silence.enob));
}

// The figures keep the tone they measured, which the analyser shows as its peak: the very position and
// centred power that the peak search past DC's main lobe finds.
TEST_P(EveryLeakyWindow, KeepTheToneThePeakSearchFinds)
{
    for (double f : {3.7, 46.44, 200.5, 811.2}) {
        SCOPED_TRACE("tone at bin " + std::to_string(f));
        const std::vector<double> power = PowerSpectrum(Tones({{f, 0.4, 0.3}, {3 * f, 0.01, 0.9}}), GetParam());
        DistortionFigures figures{};
        ASSERT_EQ(MeasureDistortion(power.data(), Bins, GetParam(), BlockSize, &figures), 0);
        WindowFigures shape{};
        ASSERT_EQ(GetWindowFigures(GetParam(), &shape), 0);
        SpectralPeak peak{};
        ASSERT_EQ(FindSpectralPeak(power.data(), Bins, shape.mainLobeBins + 1, GetParam(), BlockSize, &peak), 0);
        EXPECT_EQ(figures.fundamentalBin, peak.bin);
        EXPECT_EQ(figures.fundamentalCentredPower, peak.centredPower);
    }
}

// A tone stands above the noise when its peak bin holds 100 times the noise's mean power per bin: white
// noise alone (its strongest bin some 7 to 10 times its mean) and silence have none; a tone 26 dB above the
// noise in its bins has one.
TEST(MeasureDistortion, SaysWhetherAToneStandsAboveTheNoise)
{
    srandnum(77);
    std::vector<double> noise(BlockSize);
    WhiteNoise(BlockSize, 0.3, -1, noise.data());
    EXPECT_EQ(Measure(noise, WINDOW_HANN).toneAboveNoise, 0);
    EXPECT_EQ(Measure(std::vector<double>(BlockSize, 0.0), WINDOW_HANN).toneAboveNoise, 0);
    std::vector<double> block = Tones({{300.3, 0.2, 0.1}});
    for (int t = 0; t < BlockSize; t++)
        block[t] += noise[t];
    for (int window = 0; window < WINDOW_COUNT; window++)
        EXPECT_EQ(Measure(block, window).toneAboveNoise, 1) << "window " << window;
    EXPECT_EQ(Measure(Tones({{47, 0.8, 0}}), WINDOW_RECTANGULAR).toneAboveNoise, 1);
}

TEST(MeasureDistortion, RefusesTooFewBinsAndUnknownWindows)
{
    const std::vector<double> power(Bins, 1.0);
    DistortionFigures figures{};
    EXPECT_EQ(MeasureDistortion(power.data(), 1, WINDOW_HANN, BlockSize, &figures), CountBelowOneErr);
    EXPECT_EQ(MeasureDistortion(power.data(), Bins, 5, BlockSize, &figures), UnknownWindowErr);
}

}  // namespace
