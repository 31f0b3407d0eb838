// Mean, variance and the AC/DC estimator: known values, count errors, constant blocks and a sine that
// does not fill its block with whole periods.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "spectrum.h"
#include "statistics.h"
#include "synthesis.h"

namespace {

constexpr double Untouched = -777.25;

TEST(Statistics, CountErrorsWriteNothing)
{
    const double x[2] = {1.0, 2.0};
    for (int n : {0, -1, -2048}) {
        SCOPED_TRACE("n=" + std::to_string(n));
        double a = Untouched, b = Untouched;
        EXPECT_EQ(Mean(x, n, &a), CountBelowOneErr);
        EXPECT_EQ(Variance(x, n, &a, &b), CountBelowOneErr);
        EXPECT_EQ(ACDCEstimator(x, n, &a, &b), CountBelowOneErr);
        EXPECT_EQ(a, Untouched);
        EXPECT_EQ(b, Untouched);
    }
}

TEST(Statistics, SingleElement)
{
    const double x[1] = {-0.625};
    double mean = Untouched, variance = Untouched, ac = Untouched, dc = Untouched;
    ASSERT_EQ(Mean(x, 1, &mean), 0);
    EXPECT_EQ(mean, -0.625);
    mean = Untouched;
    ASSERT_EQ(Variance(x, 1, &mean, &variance), 0);
    EXPECT_EQ(mean, -0.625);
    EXPECT_EQ(variance, 0.0);
    ASSERT_EQ(ACDCEstimator(x, 1, &ac, &dc), 0);
    EXPECT_EQ(ac, 0.0);
    EXPECT_EQ(dc, -0.625);
}

TEST(Statistics, PopulationVarianceOfKnownData)
{
    struct Case {
        std::vector<double> x;
        double mean, variance;
    };
    const std::vector<Case> cases = {
        {{1, 2, 3, 4}, 2.5, 1.25},
        {{-1, 1}, 0.0, 1.0},
        {{2, 4, 4, 4, 5, 5, 7, 9}, 5.0, 4.0},
    };
    for (const Case &c : cases) {
        const int n = static_cast<int>(c.x.size());
        double mean = Untouched, variance = Untouched;
        ASSERT_EQ(Mean(c.x.data(), n, &mean), 0);
        EXPECT_EQ(mean, c.mean);
        ASSERT_EQ(Variance(c.x.data(), n, &mean, &variance), 0);
        EXPECT_EQ(mean, c.mean);
        EXPECT_EQ(variance, c.variance);
    }
}

TEST(Statistics, ConstantBlock)
{
    for (double c : {0.1, -0.3, 1.0, 0.0, 1e-7}) {
        for (int n : {2, 3, 100, 2048}) {
            SCOPED_TRACE("c=" + std::to_string(c) + " n=" + std::to_string(n));
            const std::vector<double> x(n, c);
            double mean = Untouched, variance = Untouched;
            ASSERT_EQ(Variance(x.data(), n, &mean, &variance), 0);
            EXPECT_NEAR(mean, c, 1e-13);
            EXPECT_NEAR(variance, 0.0, 1e-13);
            double ac = Untouched, dc = Untouched;
            ASSERT_EQ(ACDCEstimator(x.data(), n, &ac, &dc), 0);
            EXPECT_NEAR(dc, c, 1e-13);
            EXPECT_GE(ac, 0.0); // a number, not NaN
            EXPECT_LT(ac, 1e-7);
        }
    }
}

TEST(Statistics, SineOnALevelThatDoesNotFillTheBlock)
{
    // 1 kHz at 44100 samples per second: 46.4 periods in 2048 samples.
    const int n = 2048;
    for (double startPhase : {0.0, 45.0, 90.0, 200.0}) {
        SCOPED_TRACE("phase=" + std::to_string(startPhase));
        std::vector<double> x(n);
        double phase = startPhase;
        ASSERT_EQ(SineWave(n, 0.5, 1000.0 / 44100.0, &phase, x.data()), 0);
        for (double &v : x)
            v += 0.1;
        const std::vector<double> original = x;
        double ac = Untouched, dc = Untouched;
        ASSERT_EQ(ACDCEstimator(x.data(), n, &ac, &dc), 0);
        EXPECT_NEAR(dc, 0.1, 1e-5); // the plain mean is off by up to 3e-3 here
        EXPECT_NEAR(ac, 0.5 / std::sqrt(2.0), 1e-6);
        EXPECT_EQ(x, original);
    }
}

// The estimator windows and sums in one pass; it must give exactly what its definition gives step by step:
// the block less its mean, Hann-windowed, then its mean and variance (odd and even lengths, whose middle
// samples the window treats differently).
TEST(Statistics, EstimatorIsItsDefinitionStepByStep)
{
    for (int n : {2, 3, 4, 5, 8, 9, 100, 101, 2047, 2048}) {
        SCOPED_TRACE("n=" + std::to_string(n));
        std::vector<double> x(static_cast<size_t>(n));
        for (int i = 0; i < n; i++)
            x[static_cast<size_t>(i)] = std::trunc(127.0 * (0.3 + 0.5 * std::sin(0.37 * i * i + 1.1))) / 127.0;
        double m = 0.0;
        ASSERT_EQ(Mean(x.data(), n, &m), 0);
        std::vector<double> centred(x);
        for (double &v : centred)
            v = v - m;
        ASSERT_EQ(HanWin(centred.data(), n), 0);
        double wm = 0.0;
        double wv = 0.0;
        ASSERT_EQ(Variance(centred.data(), n, &wm, &wv), 0);
        const double acPower = (wv - wm * wm * 0.5) * 2.6666666666666665;

        double ac = Untouched;
        double dc = Untouched;
        ASSERT_EQ(ACDCEstimator(x.data(), n, &ac, &dc), 0);
        EXPECT_EQ(dc, wm * 2.0 + m);
        EXPECT_EQ(ac, acPower > 0.0 ? std::sqrt(acPower) : 0.0);
    }
}

} // namespace
