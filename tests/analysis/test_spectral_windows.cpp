// The analyser's windows against their samples: Hann is HanWin itself, the coherent gain and noise bandwidth
// match sums over the applied window, the response matches a direct transform of the window, and each
// window has its published sidelobe and scalloping figures.
#include "spectral_test_support.h"

#include "spectral_windows.h"
#include "spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace spectraltest;

// Applying a window to a block of ones yields its weights, and these samples are the ground truth
// for the figures and responses the library reports. Each parameterised test runs once for every
// entry of the table of published figures, comparing tightly with sums over the samples and
// loosely with the rounded published numbers. The last tests compare ApplyWindow with HanWin bit
// for bit and check that refused calls leave the data alone.
std::vector<double> WindowSamples(int window)
{
    std::vector<double> w(BlockSize, 1.0);
    EXPECT_EQ(ApplyWindow(w.data(), BlockSize, window), 0);
    return w;
}

// |sum w[t] e^(-j 2 pi offset t / n)| / sum w[t], in long double.
double DirectResponse(const std::vector<double> &w, double offset)
{
    // Expects BlockSize weights. The offset is in bins and may be fractional; dividing by the sum
    // of the weights makes the response 1 at offset 0.
    std::complex<long double> sum = 0;
    long double total = 0;
    for (int t = 0; t < BlockSize; t++) {
        const long double angle = -2.0L * Pi * offset * t / BlockSize;
        sum += std::complex<long double>(w[t] * std::cos(angle), w[t] * std::sin(angle));
        total += w[t];
    }
    return static_cast<double>(std::abs(sum) / total);
}

// Expected figures for one window. The decibel values are relative to the response at the centre
// of the main lobe.
struct Published {
    int window;
    const char *name;
    double noiseBandwidth;  // bins
    double highestSidelobeDb;
    double scallopingDb;  // response half a bin off centre
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Published. Without it, a failure would show the parameter as raw bytes.
void PrintTo(const Published &p, std::ostream *out)
{
    *out << p.name;
}

// Harris (1978) and the flattopwin documentation give these figures, to the digits written.
const Published windows[] = {
    {WINDOW_HANN, "Hann", 1.5, -31.5, -1.42},
    {WINDOW_RECTANGULAR, "rectangular", 1.0, -13.26, -3.92},
    {WINDOW_BLACKMAN_HARRIS, "Blackman-Harris", 2.00, -92.0, -0.83},
    {WINDOW_FLAT_TOP, "flat-top", 3.77, -93.0, 0.0},
};

class Windows : public ::testing::TestWithParam<Published> {};

TEST_P(Windows, FiguresMatchSumsOverTheAppliedWindow)
{
    const std::vector<double> w = WindowSamples(GetParam().window);
    long double sum = 0, squares = 0;
    for (double v : w) {
        sum += v;
        squares += v * v;
    }
    WindowFigures figures{};
    ASSERT_EQ(GetWindowFigures(GetParam().window, &figures), 0);
    EXPECT_NEAR(figures.coherentGain, static_cast<double>(sum / BlockSize), 1e-12);
    // Noise bandwidth is n times the sum of squares over the squared sum. Hann has mean 0.5 and
    // mean square 0.375, so 0.375 / 0.25 = 1.5 bins.
    EXPECT_NEAR(figures.noiseBandwidth, static_cast<double>(BlockSize * squares / (sum * sum)), 1e-9);
    EXPECT_NEAR(figures.noiseBandwidth, GetParam().noiseBandwidth, 0.01);
}

TEST_P(Windows, ResponseMatchesADirectTransformOfTheWindow)
{
    const std::vector<double> w = WindowSamples(GetParam().window);
    // The offsets take in the centre, points within the main lobes, whole bins where some windows
    // have a zero, and the far sidelobes.
    for (double offset : {0.0, 0.1, 0.25, 0.5, 0.77, 1.0, 1.5, 2.3, 4.5, 7.25, 40.5}) {
        double response = 0;
        ASSERT_EQ(WindowResponse(GetParam().window, BlockSize, offset, &response), 0);
        const double direct = DirectResponse(w, offset);
        // The absolute part matters at the zeros, where the direct sum is only rounding error and
        // a purely relative tolerance would shrink to almost nothing.
        EXPECT_NEAR(response, direct, 1e-12 + 1e-9 * direct) << "offset " << offset;
    }
}

TEST_P(Windows, HasItsPublishedSidelobeAndScallopingFigures)
{
    const int window = GetParam().window;
    double half = 0;
    // For the rectangular window this is close to 2 / pi = 0.637, or -3.92 dB.
    WindowResponse(window, BlockSize, 0.5, &half);
    EXPECT_NEAR(20 * std::log10(half), GetParam().scallopingDb, 0.02);
    // The highest sidelobe: the largest response beyond the main lobe's first zero.
    WindowFigures figures{};
    GetWindowFigures(window, &figures);
    // The first zero in bins equals the number of cosine terms in the window, counting the
    // constant: one for rectangular, two for Hann, four for Blackman-Harris, five for flat-top.
    // Starting any nearer would measure the main lobe instead.
    const double lobeEnd = window == WINDOW_RECTANGULAR ? 1 : window == WINDOW_HANN ? 2 : window == WINDOW_FLAT_TOP ? 5 : 4;
    double highest = 0;
    for (double offset = lobeEnd; offset < 60; offset += 0.01) {
        double response = 0;
        WindowResponse(window, BlockSize, offset, &response);
        highest = std::max(highest, response);
    }
    EXPECT_NEAR(20 * std::log10(highest), GetParam().highestSidelobeDb, 1.0);
}

TEST_P(Windows, DcReachesExactlyItsMainLobe)
{
    std::vector<double> power = WindowSamples(GetParam().window);  // a DC level of 1, windowed
    // Works in place: the windowed samples become powers. A constant under Hann leaves 0.25 in bin
    // 0 and 0.0625 in bin 1, and rounding error beyond.
    Spectrum(power.data(), BlockSize);
    WindowFigures figures{};
    GetWindowFigures(GetParam().window, &figures);
    // Together with the loop below this pins mainLobeBins from both sides: a figure too large
    // fails here, one too small fails there.
    EXPECT_GT(power[figures.mainLobeBins], 1e-6);
    for (int k = figures.mainLobeBins + 1; k < BlockSize / 2; k++)
        ASSERT_LT(power[k], 1e-25) << "bin " << k;
}

INSTANTIATE_TEST_SUITE_P(Each, Windows, ::testing::ValuesIn(windows),
                         [](const ::testing::TestParamInfo<Published> &info) {
                             std::string name = info.param.name;
                             // Parameter names may not hold hyphens, so Blackman-Harris becomes
                             // BlackmanHarris.
                             name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }),
                                        name.end());
                             return name;
                         });

TEST(ApplyWindow, HannIsTheHannWindowPrimitiveBitForBit)
{
    std::vector<double> ours = Tones({{46.4, 0.7, 0.3}});
    std::vector<double> primitive = ours;
    ASSERT_EQ(ApplyWindow(ours.data(), BlockSize, WINDOW_HANN), 0);
    HanWin(primitive.data(), BlockSize);
    EXPECT_EQ(ours, primitive);
}

// The weights kept for the window and length applied last are the ones worked out afresh: each window at
// each FFT length against its defining sum, in a thread that applied other windows and lengths first.
TEST(ApplyWindow, KeptWeightsAreTheDefiningSumWhateverWasAppliedBefore)
{
    const double coefficients[WINDOW_COUNT][5] = {{0.5, 0.5},
                                                  {1.0},
                                                  {0.35875, 0.48829, 0.14128, 0.01168},
                                                  {0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368}};
    std::thread worker([&] {
        for (int n : FftLengths) {
            for (int window = WINDOW_COUNT - 1; window >= 0; window--) {
                std::vector<double> w(static_cast<size_t>(n), 1.0);
                ASSERT_EQ(ApplyWindow(w.data(), n, window), 0);
                for (int i = 0; i < n; i += 37) {
                    long double expected = 0;
                    for (int m = 0; m < 5; m++)
                        expected += (m % 2 ? -1 : 1) * coefficients[window][m] * std::cos(2.0L * Pi * m * i / n);
                    // Hann's angle is reached by repeated addition, as the window primitive has always done.
                    const double tolerance = window == WINDOW_HANN ? 1e-11 : 1e-15;
                    ASSERT_NEAR(w[i], static_cast<double>(expected), tolerance) << n << " points, window " << window;
                }
            }
        }
    });
    worker.join();
}

TEST(ApplyWindow, RefusesUnknownWindowsAndEmptyBlocksLeavingTheArray)
{
    // WINDOW_COUNT and -1 lie just outside the two ends of the window numbers. The comparison
    // after the three refusals shows that none of them wrote to the block.
    std::vector<double> x(8, 2.0);
    EXPECT_EQ(ApplyWindow(x.data(), 8, WINDOW_COUNT), UnknownWindowErr);
    EXPECT_EQ(ApplyWindow(x.data(), 8, -1), UnknownWindowErr);
    EXPECT_EQ(ApplyWindow(x.data(), 0, WINDOW_HANN), CountBelowOneErr);
    EXPECT_EQ(x, std::vector<double>(8, 2.0));
    WindowFigures figures{};
    EXPECT_EQ(GetWindowFigures(7, &figures), UnknownWindowErr);
    double response = 0;
    EXPECT_EQ(WindowResponse(WINDOW_HANN, 0, 0.5, &response), CountBelowOneErr);
}

}  // namespace
