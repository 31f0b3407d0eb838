// Peak interpolation on synthesised tones between bins: position within 0.05 bin and level within 0.1 dB
// of the tone synthesised, for every window, every offset between two bins and amplitudes from 0.01 to 1.
#include "spectral_test_support.h"

#include "spectral_peak.h"
#include "spectral_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using namespace spectraltest;

// Indexed by the window code, so the order has to follow those codes. If WINDOW_COUNT grew without
// a name added here, the extra entry would be a null pointer handed to printf.
const char *const windowNames[WINDOW_COUNT] = {"Hann", "rectangular", "Blackman-Harris", "flat-top"};

// Level in dB against the peak bin of a full-scale sine centred on a bin, as the analyser reads it.
double LevelDb(double centredPower, int window)
{
    WindowFigures figures{};
    GetWindowFigures(window, &figures);
    // A sine of amplitude 1 puts half its amplitude at a positive frequency, so its peak bin holds
    // (gain / 2)^2. With Hann's gain of 0.5 that is 1/16, and a centredPower of 1/16 reads 0 dB.
    return 10 * std::log10(centredPower / (figures.coherentGain * figures.coherentGain / 4));
}

TEST(FindSpectralPeak, LocatesTonesBetweenBinsAndCorrectsTheirLevel)
{
    std::printf("%-16s %9s %8s %11s %10s\n", "window", "tone bin", "amp.", "bin error", "level dB err");
    for (int window = 0; window < WINDOW_COUNT; window++) {
        double worstBin = 0, worstLevel = 0;
        for (double centre : {12.0, 46.0, 301.0, 700.0, 1010.0}) {
            // The step 0.125 is exact in binary, so the loop takes exactly eight offsets, 0 to
            // 0.875, and never reaches the next bin.
            for (double offset = 0; offset < 1.0; offset += 0.125) {
                for (double amplitude : {0.01, 0.1, 1.0}) {
                    const double bin = centre + offset;
                    const std::vector<double> power = PowerSpectrum(Tones({{bin, amplitude, 0.7}}), window);
                    SpectralPeak peak{};
                    // A failed search would leave nothing to measure, so it ends the test. The
                    // error checks below only record a failure, so the sweep goes on and the worst
                    // figures cover the remaining tones.
                    ASSERT_EQ(FindSpectralPeak(power.data(), 1024, 1, window, BlockSize, &peak), 0);
                    const double binError = peak.bin - bin;
                    // The level expected comes from the amplitude alone: 0.1 is -20 dB and 0.01 is
                    // -40 dB, whatever the window, because LevelDb divides the window's gain out.
                    const double levelError = LevelDb(peak.centredPower, window) - 20 * std::log10(amplitude);
                    EXPECT_LT(std::fabs(binError), 0.05) << windowNames[window] << " tone at bin " << bin;
                    EXPECT_LT(std::fabs(levelError), 0.1) << windowNames[window] << " tone at bin " << bin;
                    worstBin = std::max(worstBin, std::fabs(binError));
                    worstLevel = std::max(worstLevel, std::fabs(levelError));
                    // Only one centre and one amplitude are printed, eight rows for each window.
                    // Comparing doubles with == works because both sides come from the same
                    // literals.
                    if (centre == 301.0 && amplitude == 0.1)
                        std::printf("%-16s %9.3f %8.2f %+11.5f %+10.5f\n", windowNames[window], bin, amplitude,
                                    binError, levelError);
                }
            }
        }
        std::printf("%-16s worst over all tones: %.5f bin, %.5f dB\n", windowNames[window], worstBin, worstLevel);
    }
}

// At every FFT length the analyser offers, tones anywhere between two bins near 1 kHz and 7 kHz.
TEST(FindSpectralPeak, LocatesTonesBetweenBinsAtEveryFftLength)
{
    std::printf("%7s %-16s %11s %10s\n", "points", "window", "worst bin", "worst dB");
    for (int n : FftLengths) {
        for (int window = 0; window < WINDOW_COUNT; window++) {
            double worstBin = 0, worstLevel = 0;
            for (double hz : {1000.0, 7000.0}) {
                for (double offset : {0.0, 0.25, 0.5, 0.8}) {
                    for (double amplitude : {0.02, 0.9}) {
                        // Rounding down first makes the offset the exact distance past a bin. With
                        // n = 2048, 1000 Hz falls at bin 46.44, so offset 0.25 gives 46.25.
                        const double bin = std::floor(hz * n / 44100.0) + offset;
                        const std::vector<double> power = PowerSpectrum(Tones({{bin, amplitude, 0.7}}, n), window);
                        SpectralPeak peak{};
                        ASSERT_EQ(FindSpectralPeak(power.data(), n / 2, 1, window, n, &peak), 0);
                        const double binError = peak.bin - bin;
                        const double levelError = LevelDb(peak.centredPower, window) - 20 * std::log10(amplitude);
                        EXPECT_LT(std::fabs(binError), 0.05) << n << " points, " << windowNames[window] << ", bin " << bin;
                        EXPECT_LT(std::fabs(levelError), 0.1) << n << " points, " << windowNames[window] << ", bin " << bin;
                        worstBin = std::max(worstBin, std::fabs(binError));
                        worstLevel = std::max(worstLevel, std::fabs(levelError));
                    }
                }
            }
            std::printf("%7d %-16s %11.5f %10.5f\n", n, windowNames[window], worstBin, worstLevel);
        }
    }
}

TEST(FindSpectralPeak, TakesTheStrongestToneFromTheFirstBinSearched)
{
    const std::vector<double> power = PowerSpectrum(Tones({{2.0, 0.9, 0}, {200.3, 0.3, 1}, {512.6, 0.5, 2}}), WINDOW_HANN);
    SpectralPeak peak{};
    ASSERT_EQ(FindSpectralPeak(power.data(), 1024, 0, WINDOW_HANN, BlockSize, &peak), 0);
    EXPECT_NEAR(peak.bin, 2.0, 0.05);
    // The tone on bin 2 spreads under Hann over bins 1 to 3, so a search from bin 4 leaves out the
    // strongest tone altogether. Of the other two, 0.5 at 512.6 beats 0.3 at 200.3, and its
    // largest bin is 513.
    ASSERT_EQ(FindSpectralPeak(power.data(), 1024, 4, WINDOW_HANN, BlockSize, &peak), 0);
    EXPECT_EQ(peak.peakBin, 513);
    EXPECT_NEAR(peak.bin, 512.6, 0.05);
}

TEST(FindSpectralPeak, SilenceGivesTheFirstBinAndRefusesBadRanges)
{
    const std::vector<double> silence(1024, 0.0);
    SpectralPeak peak{};
    // With every bin equal the first one searched wins. The exact comparisons also rule out a NaN,
    // which an interpolation dividing zero by zero would give.
    ASSERT_EQ(FindSpectralPeak(silence.data(), 1024, 3, WINDOW_HANN, BlockSize, &peak), 0);
    EXPECT_EQ(peak.peakBin, 3);
    EXPECT_EQ(peak.bin, 3.0);
    EXPECT_EQ(peak.centredPower, 0.0);
    // Valid first bins are 0 to 1023: 1024 leaves nothing to search and -1 lies before the array.
    EXPECT_EQ(FindSpectralPeak(silence.data(), 1024, 1024, WINDOW_HANN, BlockSize, &peak), CountBelowOneErr);
    EXPECT_EQ(FindSpectralPeak(silence.data(), 1024, -1, WINDOW_HANN, BlockSize, &peak), CountBelowOneErr);
    EXPECT_EQ(FindSpectralPeak(silence.data(), 1024, 0, 9, BlockSize, &peak), UnknownWindowErr);
}

TEST(PowerToDecibels, GivesDecibelsAgainstTheReferenceAboveTheFloor)
{
    const double reference = 1.0 / 16;
    // 1/1600 is a hundredth of the reference, hence -20 dB. The rest must all read the floor:
    // zero, a negative power and NaN have no finite logarithm, and 1e-30 would be about -288 dB.
    const std::vector<double> power = {1.0 / 16, 1.0 / 1600, 0.0, -1.0, 1e-30, NAN};
    std::vector<double> db(power.size());
    ASSERT_EQ(PowerToDecibels(power.data(), static_cast<int>(power.size()), reference, -140, db.data()), 0);
    EXPECT_DOUBLE_EQ(db[0], 0.0);
    EXPECT_DOUBLE_EQ(db[1], -20.0);
    for (size_t i = 2; i < db.size(); i++)
        EXPECT_EQ(db[i], -140.0) << "value " << i;
    EXPECT_EQ(PowerToDecibels(power.data(), 0, reference, -140, db.data()), CountBelowOneErr);
}

}  // namespace
