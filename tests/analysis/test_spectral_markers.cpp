// Peak search for markers on hand-made spectra (what counts as a peak) and on synthesised tones over a
// noise floor at several block lengths; the noise density of synthesised white noise of known density,
// for every window, several block lengths and bin widths.
#include "spectral_markers.h"
#include "spectral_windows.h"
#include "spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double Pi = 3.141592653589793238462643383279502884;
const double SixDb = std::pow(10.0, 0.6);

struct Tone {
    double bin, amplitude;
};

// The windowed power spectrum of tones over Gaussian noise of standard deviation `sigma`, n samples.
std::vector<double> Spectrum(int n, const std::vector<Tone> &tones, double sigma, int window, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, sigma);
    std::vector<double> block(static_cast<size_t>(n));
    for (int t = 0; t < n; t++) {
        block[t] = sigma > 0 ? gauss(random) : 0.0;
        for (const Tone &tone : tones)
            block[t] += tone.amplitude * std::sin(2 * Pi * tone.bin * t / n + 0.3);
    }
    ApplyWindow(block.data(), n, window);
    ::Spectrum(block.data(), n);
    return block;
}

TEST(SpectralPeaks, WhatCountsAsAPeak)
{
    struct Case {
        const char *what;
        std::vector<double> power;
        PeakCriteria criteria;
        std::vector<int> peaks;
    };
    const std::vector<Case> cases = {
        {"local maxima", {0, 1, 0, 2, 1, 3, 0}, {1, 0}, {1, 3, 5}},
        {"a flat top's first bin", {0, 2, 2, 2, 0}, {1, 0}, {1}},
        {"a shoulder is none", {0, 1, 1, 3, 0}, {1, 0}, {3}},
        {"the ends count", {5, 1, 1, 4}, {1, 0}, {0, 3}},
        {"a ripple falling less than the excursion is none", {1, 10, 6, 7, 1, 20, 1}, {SixDb, 0}, {1, 5}},
        {"a ripple is measured down to the lowest bin before a higher one", {1, 10, 1, 7, 6, 9, 1}, {SixDb, 0}, {1, 5}},
        {"below the threshold is none", {0, 1, 0, 2, 1, 3, 0}, {1, 2}, {3, 5}},
        {"a flat spectrum has none", {3, 3, 3, 3}, {1, 0}, {}},
        {"silence has none", {0, 0, 0, 0}, {1, 0}, {}},
    };
    for (const Case &c : cases) {
        const int count = static_cast<int>(c.power.size());
        std::vector<int> found;
        for (int k = 0; k < count; k++)
            if (IsSpectralPeak(c.power.data(), count, k, &c.criteria))
                found.push_back(k);
        EXPECT_EQ(found, c.peaks) << c.what;
        EXPECT_EQ(IsSpectralPeak(c.power.data(), count, count, &c.criteria), 0) << c.what;
        // Searching right from bin 0 finds the first peak past it, or none.
        const auto past = std::find_if(c.peaks.begin(), c.peaks.end(), [](int k) { return k > 0; });
        int peak = -1;
        const int status = NextSpectralPeak(c.power.data(), count, 0, 1, &c.criteria, &peak);
        EXPECT_EQ(status, past == c.peaks.end() ? NoPeakErr : 0) << c.what;
        if (past != c.peaks.end()) {
            EXPECT_EQ(peak, *past) << c.what;
        }
        if (c.peaks.empty()) {
            EXPECT_EQ(NearestSpectralPeak(c.power.data(), count, 1, &c.criteria, &peak), NoPeakErr) << c.what;
            EXPECT_EQ(HighestSpectralPeak(c.power.data(), count, 0, &c.criteria, &peak), NoPeakErr) << c.what;
        }
    }
}

TEST(SpectralPeaks, NearestOfTwoAsNearIsTheStronger)
{
    const std::vector<double> power = {0, 4, 0, 0, 0, 6, 0, 0, 0, 0, 9, 0};
    const PeakCriteria any{1, 0};
    int peak = -1;
    ASSERT_EQ(NearestSpectralPeak(power.data(), 12, 3, &any, &peak), 0);
    EXPECT_EQ(peak, 5);
    ASSERT_EQ(NearestSpectralPeak(power.data(), 12, 2, &any, &peak), 0);
    EXPECT_EQ(peak, 1);
    ASSERT_EQ(NearestSpectralPeak(power.data(), 12, 5, &any, &peak), 0);
    EXPECT_EQ(peak, 5);
    EXPECT_EQ(NearestSpectralPeak(power.data(), 12, 12, &any, &peak), CountBelowOneErr);
    EXPECT_EQ(NextSpectralPeak(power.data(), 12, -1, 1, &any, &peak), CountBelowOneErr);
    EXPECT_EQ(HighestSpectralPeak(power.data(), 12, 12, &any, &peak), CountBelowOneErr);
}

// Three tones over a noise floor 80 dB below the strongest: with a threshold 20 dB over the floor's median
// the search goes from tone to tone, past the floor's ripples, at any block length.
TEST(SpectralPeaks, SearchGoesFromToneToToneOverANoiseFloor)
{
    for (int n : {512, 2048, 16384}) {
        const double scale = n / 2048.0;  // the same frequencies at every length
        const std::vector<Tone> tones = {{40.3 * scale, 0.01}, {100.5 * scale, 0.5}, {301.2 * scale, 0.05}};
        const std::vector<double> power = Spectrum(n, tones, 1e-5, WINDOW_HANN, 7);
        const int count = n / 2;
        WindowFigures figures{};
        GetWindowFigures(WINDOW_HANN, &figures);
        std::vector<double> work(static_cast<size_t>(count));
        double median = 0;
        ASSERT_EQ(MedianPower(power.data(), count, work.data(), &median), 0);
        const PeakCriteria tonal{SixDb, 100 * median};
        std::vector<int> peakBins;
        for (const Tone &tone : tones) {
            const int below = static_cast<int>(std::floor(tone.bin));
            peakBins.push_back(power[below] >= power[below + 1] ? below : below + 1);
        }
        int peak = -1;
        ASSERT_EQ(HighestSpectralPeak(power.data(), count, figures.mainLobeBins + 1, &tonal, &peak), 0) << n;
        EXPECT_EQ(peak, peakBins[1]) << n;
        ASSERT_EQ(NextSpectralPeak(power.data(), count, peak, 1, &tonal, &peak), 0) << n;
        EXPECT_EQ(peak, peakBins[2]) << n;
        ASSERT_EQ(NextSpectralPeak(power.data(), count, peak, -1, &tonal, &peak), 0) << n;
        EXPECT_EQ(peak, peakBins[1]) << n;
        ASSERT_EQ(NextSpectralPeak(power.data(), count, peak, -1, &tonal, &peak), 0) << n;
        EXPECT_EQ(peak, peakBins[0]) << n;
        // From a few bins beside a tone, the nearest peak is the tone's.
        for (int t = 0; t < 3; t++) {
            for (int beside : {-3, 3}) {
                ASSERT_EQ(NearestSpectralPeak(power.data(), count, peakBins[t] + beside, &tonal, &peak), 0) << n;
                EXPECT_EQ(peak, peakBins[t]) << n << " tone " << t << " from " << beside;
            }
        }
        EXPECT_EQ(NextSpectralPeak(power.data(), count, peakBins[2], 1, &tonal, &peak), NoPeakErr) << n;
        // Without the threshold and the excursion the floor's ripples are peaks: the search stops at one.
        const PeakCriteria any{1, 0};
        ASSERT_EQ(NextSpectralPeak(power.data(), count, peakBins[2], 1, &any, &peak), 0) << n;
        EXPECT_LT(power[peak], 100 * median) << n;
    }
}

// White noise of a known one-sided density D (dB against a full-scale sine's power, per Hz): its density
// read from the spectrum, on the analyser's scale (0 dB: a full-scale sine's peak bin), is D.
TEST(NoiseDensity, WhiteNoiseReadsItsDensityAtAnyLengthAndBinWidth)
{
    const double densityDb = -100.0;
    for (int window = 0; window < WINDOW_COUNT; window++) {
        for (int n : {1024, 4096}) {
            for (double rate : {44100.0, 8000.0}) {
                // density = sigma² / (rate / 2), against a full-scale sine's power 1/2.
                const double sigma = std::sqrt(0.5 * std::pow(10.0, densityDb / 10) * rate / 2);
                std::vector<double> mean(static_cast<size_t>(n / 2), 0.0);
                const int blocks = 64;
                for (int b = 0; b < blocks; b++) {
                    const std::vector<double> power = Spectrum(n, {}, sigma, window, 100u + b);
                    for (int k = 0; k < n / 2; k++)
                        mean[k] += power[k] / blocks;
                }
                WindowFigures figures{};
                GetWindowFigures(window, &figures);
                const double reference = figures.coherentGain * figures.coherentGain / 4;
                double density = 0;
                ASSERT_EQ(NoiseDensity(mean.data(), n / 2, n / 8, n / 8 + 20, window, rate / n, &density), 0);
                EXPECT_NEAR(10 * std::log10(density / reference), densityDb, 0.3)
                    << "window " << window << ", " << n << " samples at " << rate << " Hz";
            }
        }
    }
}

TEST(NoiseDensity, RefusesAnEmptyBandAndAnUnknownWindow)
{
    const std::vector<double> power(16, 1.0);
    double density = -1;
    EXPECT_EQ(NoiseDensity(power.data(), 16, 5, 4, WINDOW_HANN, 10, &density), CountBelowOneErr);
    EXPECT_EQ(NoiseDensity(power.data(), 16, 10, 16, WINDOW_HANN, 10, &density), CountBelowOneErr);
    EXPECT_EQ(NoiseDensity(power.data(), 16, 0, 3, WINDOW_HANN, 0, &density), CountBelowOneErr);
    EXPECT_EQ(NoiseDensity(power.data(), 16, 0, 3, WINDOW_COUNT, 10, &density), UnknownWindowErr);
    EXPECT_EQ(density, -1);
    ASSERT_EQ(NoiseDensity(power.data(), 16, 0, 3, WINDOW_RECTANGULAR, 10, &density), 0);
    EXPECT_DOUBLE_EQ(density, 0.1);  // mean 1 over a noise bandwidth of one bin of 10 Hz
}

}  // namespace
