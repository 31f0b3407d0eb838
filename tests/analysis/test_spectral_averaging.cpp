// Averaging and peak hold of power spectra: the linear average is the mean of the last N blocks (its
// running sum as exact as adding up the history again), the spread of white-noise bins falls as averaging
// theory says (1/sqrt(N) linear, 1/sqrt(2N - 1) exponential), and peak hold keeps the largest value each
// bin has had.
#include "spectral_test_support.h"

#include "spectral_averaging.h"
#include "spectral_windows.h"
#include "synthesis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace spectraltest;

constexpr int Bins = 1024;

// Successive calls have to yield different noise: averaging identical blocks would leave the
// spread at that of one block, whatever the length.
std::vector<double> NoiseSpectrum()
{
    std::vector<double> block(BlockSize);
    WhiteNoise(BlockSize, 0.5, -1, block.data());
    return PowerSpectrum(block, WINDOW_HANN);
}

// Standard deviation over mean of the bins away from DC (a periodogram bin of white noise has std = mean).
double RelativeSpread(const std::vector<double> &power)
{
    // Eight bins are left out at each end, which leaves 1008. The deviation comes from the mean of
    // the squares minus the square of the mean, and dividing by the mean makes the result
    // independent of the noise level.
    double sum = 0, squares = 0;
    int count = 0;
    for (int k = 8; k < Bins - 8; k++) {
        sum += power[k];
        squares += power[k] * power[k];
        count++;
    }
    const double mean = sum / count;
    return std::sqrt(squares / count - mean * mean) / mean;
}

TEST(AverageLinear, IsTheMeanOfTheLastNBlocks)
{
    constexpr int length = 5;
    // The caller owns all the storage: history has room for one spectrum per block of the window,
    // and sums takes two values per bin.
    std::vector<double> history(length * 4), sums(2 * 4), average(4);
    AverageState state{0, 0};
    std::vector<std::vector<double>> blocks;
    for (int b = 0; b < 12; b++) {
        // The four bins rise, rise quadratically, fall below zero and shrink, so a block dropped
        // too early or too late shows up. At b = 7 the window is blocks 3 to 7 and bin 0 must
        // average to 5; at b = 2 only three blocks exist and the divisor is 3.
        blocks.push_back({double(b), double(b * b), -double(b), 1.0 / (b + 1)});
        ASSERT_EQ(AverageLinear(blocks.back().data(), 4, length, history.data(), sums.data(), &state, average.data()), 0);
        const int from = std::max(0, b + 1 - length);
        EXPECT_EQ(state.count, b + 1 - from);
        for (int k = 0; k < 4; k++) {
            double mean = 0;
            for (int i = from; i <= b; i++)
                mean += blocks[i][k];
            mean /= b + 1 - from;
            EXPECT_NEAR(average[k], mean, 1e-12) << "block " << b << " bin " << k;
        }
    }
}

// Spectra spanning twelve decades, with runs of silence and single loud blocks, over many passes of the
// window: the running mean stays what adding up the whole history gives, to 1e-12 of each bin's value,
// also right after a loud block has left a window of quiet ones.
class RunningMean : public ::testing::TestWithParam<int> {};

TEST_P(RunningMean, MatchesTheMeanOfTheWholeHistory)
{
    const int length = GetParam();
    constexpr int bins = 64;
    // Twelve full passes of the window and a part of another, so that rounding errors left behind
    // by removed blocks would have time to pile up.
    const int blocks = 12 * length + 37;
    std::mt19937_64 random(length);
    std::uniform_real_distribution<double> decade(-12.0, 0.0), unit(0.0, 1.0);
    std::vector<std::vector<double>> seen;
    std::vector<double> history(static_cast<size_t>(length) * bins), sums(2 * bins), average(bins);
    AverageState state{0, 0};
    double worst = 0;
    for (int b = 0; b < blocks; b++) {
        std::vector<double> spectrum(bins);
        // Drawn once per block, so a whole spectrum is silent (10 %), loud (5 %) or quiet (the
        // rest). Doubles near 1e6 are about 1.2e-10 apart; a plain running sum would keep an error
        // of that order after the loud block left, which is far too much for bins that may be as
        // small as 1e-12.
        const double kind = unit(random);
        for (double &value : spectrum)
            value = kind < 0.1 ? 0.0 : kind < 0.15 ? 1e6 * unit(random) : std::pow(10.0, decade(random));
        seen.push_back(spectrum);
        ASSERT_EQ(AverageLinear(spectrum.data(), bins, length, history.data(), sums.data(), &state, average.data()), 0);
        const int from = std::max(0, b + 1 - length);
        for (int k = 0; k < bins; k++) {
            double sum = 0;
            for (int i = from; i <= b; i++)
                sum += seen[i][k];
            const double mean = sum / (b + 1 - from);
            // No value is negative, so a zero mean means that the bin was silent throughout the
            // window. A relative error would divide by zero there, and the bound then applies to
            // the absolute value.
            const double error = mean == 0 ? std::fabs(average[k]) : std::fabs(average[k] - mean) / mean;
            worst = std::max(worst, error);
            ASSERT_LE(error, 1e-12) << "block " << b << " bin " << k << ": " << average[k] << " against " << mean;
        }
    }
    std::printf("length %3d: largest relative difference %.3g over %d blocks\n", length, worst, blocks);
}

// 2 and 256 are the shortest and longest lengths that the averaging functions accept.
INSTANTIATE_TEST_SUITE_P(Lengths, RunningMean, ::testing::Values(2, 3, 7, 64, 256));

// A zeroed state starts afresh, whatever the sums held.
TEST(AverageLinear, AZeroedStateForgetsEarlierBlocks)
{
    // The sums start at 99 and later hold the loud block, yet only the state is reset; the exact
    // comparison at the end fails if either remnant leaks into the average.
    std::vector<double> history(4 * 2), sums(2 * 2, 99.0), average(2);
    AverageState state{0, 0};
    const double loud[] = {1e9, 5}, quiet[] = {1, 2};
    AverageLinear(loud, 2, 4, history.data(), sums.data(), &state, average.data());
    state = AverageState{0, 0};
    AverageLinear(quiet, 2, 4, history.data(), sums.data(), &state, average.data());
    EXPECT_EQ(average, (std::vector<double>{1, 2}));
}

// The divisor grows with the block number until it reaches the length, then stays there. With
// length 4 the averages run 8, 6, 4, 6, 9.5, 8.125: the fourth is 4 + (12 - 4) / 4 and the fifth 6
// + (20 - 6) / 4.
TEST(AverageExponential, StartsAsTheMeanThenWeighsEachNewBlockByOneOverN)
{
    constexpr int length = 4;
    std::vector<double> average(1);
    AverageState state{0, 0};
    const double values[] = {8, 4, 0, 12, 20, 4};
    double expected = 0;
    for (int b = 0; b < 6; b++) {
        ASSERT_EQ(AverageExponential(&values[b], 1, length, &state, average.data()), 0);
        expected = b == 0 ? values[0] : expected + (values[b] - expected) / std::min(b + 1, length);
        EXPECT_DOUBLE_EQ(average[0], expected) << "block " << b;
        EXPECT_EQ(state.count, std::min(b + 1, length));
    }
}

struct Spread {
    int mode;
    int length;
};

class NoiseFloorSpread : public ::testing::TestWithParam<Spread> {};

TEST_P(NoiseFloorSpread, FallsAsAveragingTheorySays)
{
    const auto [mode, length] = GetParam();
    srandnum(1234);
    std::vector<double> history(static_cast<size_t>(length) * Bins), sums(2 * Bins), average(Bins);
    AverageState state{0, 0};
    // A linear average needs just enough blocks to fill its window. After 8N blocks the
    // exponential start-up has been scaled by (1 - 1/N) some 7N times, leaving less than 0.1 % of
    // it.
    const int blocks = mode == AVERAGE_LINEAR ? length : 8 * length;  // the exponential one settles first
    for (int b = 0; b < blocks; b++) {
        const std::vector<double> power = NoiseSpectrum();
        const int status = mode == AVERAGE_LINEAR
                               ? AverageLinear(power.data(), Bins, length, history.data(), sums.data(), &state, average.data())
                               : AverageExponential(power.data(), Bins, length, &state, average.data());
        ASSERT_EQ(status, 0);
    }
    // Weights that decay by 1 - 1/N per block have squares adding up to 1 / (2N - 1), hence the
    // exponential formula. For N = 8 the linear spread is 0.354 and the exponential one 0.258.
    const double theory = mode == AVERAGE_LINEAR ? 1 / std::sqrt(length) : 1 / std::sqrt(2.0 * length - 1);
    const double measured = RelativeSpread(average);
    // The spread is itself estimated from a limited number of random bins, so it is held to 20 %
    // of theory rather than to a tight bound.
    EXPECT_GT(measured, 0.8 * theory);
    EXPECT_LT(measured, 1.2 * theory);
    std::printf("%s N=%3d: spread %.4f (theory %.4f)\n", mode == AVERAGE_LINEAR ? "linear     " : "exponential", length,
                measured, theory);
}

INSTANTIATE_TEST_SUITE_P(Lengths, NoiseFloorSpread,
                         ::testing::Values(Spread{AVERAGE_LINEAR, 2}, Spread{AVERAGE_LINEAR, 8},
                                           Spread{AVERAGE_LINEAR, 32}, Spread{AVERAGE_LINEAR, 256},
                                           Spread{AVERAGE_EXPONENTIAL, 2}, Spread{AVERAGE_EXPONENTIAL, 8},
                                           Spread{AVERAGE_EXPONENTIAL, 32}),
                         [](const ::testing::TestParamInfo<Spread> &info) {
                             // gtest allows only letters, digits and underscores here and needs
                             // unique names; the mode must be part of the name because both modes
                             // use lengths 2, 8 and 32.
                             return std::string(info.param.mode == AVERAGE_LINEAR ? "Linear" : "Exponential") +
                                    std::to_string(info.param.length);
                         });

// This is the N = 1 baseline, where both formulas give 1.
TEST(NoiseFloorSpread, OneBlockHasTheSpreadOfAPeriodogram)
{
    srandnum(99);
    const double spread = RelativeSpread(NoiseSpectrum());
    EXPECT_GT(spread, 0.85);
    EXPECT_LT(spread, 1.15);
}

TEST(HoldPeaks, KeepsTheLargestValueOfEachBin)
{
    // A count of 0 marks the held values as unset, so the next block replaces them. After the
    // reset below, the old peaks 5 and 7 must give way to the smaller 2 and 3.
    std::vector<double> held(3, -1.0);
    int count = 0;
    const double first[] = {1, 5, 3}, second[] = {4, 2, 3}, third[] = {0, 0, 7};
    ASSERT_EQ(HoldPeaks(first, 3, &count, held.data()), 0);
    EXPECT_EQ(held, (std::vector<double>{1, 5, 3}));
    HoldPeaks(second, 3, &count, held.data());
    HoldPeaks(third, 3, &count, held.data());
    EXPECT_EQ(held, (std::vector<double>{4, 5, 7}));
    EXPECT_EQ(count, 3);
    count = 0;  // a reset starts from the next block
    HoldPeaks(second, 3, &count, held.data());
    EXPECT_EQ(held, (std::vector<double>{4, 2, 3}));
}

TEST(Averaging, RefusesLengthsOutsideTwoTo256AndEmptySpectra)
{
    // The history has room for 257 blocks, so wrongly accepting that length would fail on the
    // status and not overrun the buffer. The average starts at 5.0 to show that refused calls
    // leave it alone.
    std::vector<double> history(257 * 2), sums(2 * 2), average(2, 5.0);
    const double spectrum[] = {1, 2};
    AverageState state{0, 0};
    EXPECT_EQ(AverageLinear(spectrum, 2, 1, history.data(), sums.data(), &state, average.data()), AverageLengthErr);
    EXPECT_EQ(AverageLinear(spectrum, 2, 257, history.data(), sums.data(), &state, average.data()), AverageLengthErr);
    EXPECT_EQ(AverageExponential(spectrum, 2, 1, &state, average.data()), AverageLengthErr);
    EXPECT_EQ(AverageExponential(spectrum, 0, 4, &state, average.data()), CountBelowOneErr);
    int count = 0;
    EXPECT_EQ(HoldPeaks(spectrum, 0, &count, average.data()), CountBelowOneErr);
    EXPECT_EQ(average, (std::vector<double>{5.0, 5.0}));
    EXPECT_EQ(state.count, 0);
}

}  // namespace
