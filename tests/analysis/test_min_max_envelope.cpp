// The peak-detect envelope: each column's extremes against a brute-force search of the samples it covers,
// on noise, ramps and spikes, the column split, one column per sample, NaNs and refused counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "min_max_envelope.h"

namespace {

struct Envelope {
    // Positions are sample indices held as doubles; column k owns entries 2k and 2k + 1 of both
    // vectors.
    std::vector<double> positions, values;
    int count = -1;
    int status = 1;
};

// Gives both buffers two entries per requested column, filled with -1. With 50 columns over 20
// samples only 40 of the 100 entries are results, so callers must stop at count, not at the
// vector's size.
Envelope envelopeOf(const std::vector<double> &x, int columns)
{
    Envelope e;
    e.positions.assign(2 * static_cast<size_t>(std::max(columns, 1)), -1.0);
    e.values.assign(e.positions.size(), -1.0);
    e.status = MinMaxEnvelope(x.data(), static_cast<int>(x.size()), columns, e.positions.data(), e.values.data(),
                              &e.count);
    return e;
}

struct EnvelopeCase {
    const char *name;
    int n;
    int columns;
    int spikeAt;  // -1: none
};

// gtest finds this by argument-dependent lookup and prints the name instead of the struct's raw
// bytes.
void PrintTo(const EnvelopeCase &c, std::ostream *out) { *out << c.name; }

class EnvelopeCases : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(EnvelopeCases, EachColumnHoldsTheExtremesOfItsSamplesInTheirOrder)
{
    const EnvelopeCase c = GetParam();
    std::mt19937 random(static_cast<unsigned>(c.n * 31 + c.columns));
    std::normal_distribution<double> noise(0.0, 0.1);
    std::vector<double> x(static_cast<size_t>(c.n));
    for (int i = 0; i < c.n; i++)
        x[static_cast<size_t>(i)] = 0.5 * std::sin(2.0 * M_PI * i / 5000.0) + noise(random);
    // 5.0 lies far above the sine's 0.5 plus noise of deviation 0.1, so the spike is the single
    // largest sample.
    if (c.spikeAt >= 0)
        x[static_cast<size_t>(c.spikeAt)] = 5.0;
    const Envelope e = envelopeOf(x, c.columns);
    ASSERT_EQ(e.status, 0);
    const int columns = std::min(c.columns, c.n);
    ASSERT_EQ(e.count, 2 * columns);
    // The columns tile the samples: each starts where the one before ended, and the last ends at n.
    int start = 0;
    for (int k = 0; k < columns; k++) {
        // Column ends are rounded down: 1003 samples in 7 columns end at 143, 286, 429, 573, 716,
        // 859 and 1003, so widths differ by at most one. The product is formed in long long so
        // that a large record cannot overflow int.
        const int end = k + 1 == columns ? c.n : static_cast<int>(static_cast<long long>(k + 1) * c.n / columns);
        ASSERT_GT(end, start) << "column " << k << " is empty";
        const auto [lo, hi] = std::minmax_element(x.begin() + start, x.begin() + end);
        const double p0 = e.positions[2 * static_cast<size_t>(k)], p1 = e.positions[2 * static_cast<size_t>(k) + 1];
        EXPECT_GE(p0, start);
        EXPECT_LT(p1, end);
        EXPECT_LE(p0, p1) << "column " << k << ": the earlier extreme comes first";
        const double v0 = e.values[2 * static_cast<size_t>(k)], v1 = e.values[2 * static_cast<size_t>(k) + 1];
        EXPECT_EQ(v0, x[static_cast<size_t>(p0)]);
        EXPECT_EQ(v1, x[static_cast<size_t>(p1)]);
        // The pair is ordered by position, not by size, so either entry may be the minimum.
        EXPECT_EQ(std::min(v0, v1), *lo) << "column " << k;
        EXPECT_EQ(std::max(v0, v1), *hi) << "column " << k;
        start = end;
    }
    if (c.spikeAt >= 0) {
        const auto top = std::max_element(e.values.begin(), e.values.begin() + e.count);
        EXPECT_EQ(*top, 5.0) << "the spike is lost";
        EXPECT_EQ(e.positions[static_cast<size_t>(top - e.values.begin())], c.spikeAt);
    }
}

const EnvelopeCase envelopeCases[] = {
    {"a one-sample spike in 10 s of samples over 1000 columns", 441000, 1000, 312345},
    {"a spike in the first sample", 441000, 2048, 0},
    {"a spike in the last sample", 441000, 2048, 440999},
    {"columns of uneven length", 1003, 7, 500},
    {"one sample per column", 64, 64, 10},
    {"more columns than samples", 20, 50, -1},
    {"one column", 300, 1, 299},
};

INSTANTIATE_TEST_SUITE_P(Records, EnvelopeCases, ::testing::ValuesIn(envelopeCases));

TEST(Envelope, NaNsArePassedOverAndRefusedCountsWriteNothing)
{
    const double nan = std::nan("");
    // Column 0 covers {nan, 0.2, -0.4} and gives 0.2 before -0.4, in sample order. Column 1 covers
    // {nan, 0.9, nan}, where the one usable sample has to fill both entries.
    const Envelope e = envelopeOf({nan, 0.2, -0.4, nan, 0.9, nan}, 2);
    ASSERT_EQ(e.status, 0);
    ASSERT_EQ(e.count, 4);
    EXPECT_EQ(e.values[0], 0.2);
    EXPECT_EQ(e.values[1], -0.4);
    EXPECT_EQ(e.values[2], 0.9);
    EXPECT_EQ(e.values[3], 0.9);

    // A refused call still sets count to 0, so a caller looping up to count reads nothing; it is
    // the two output arrays that stay untouched.
    for (const auto &[n, columns] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{-1, 2}}) {
        std::vector<double> x(4, 0.0), positions(8, -1.0), values(8, -1.0);
        int count = -1;
        EXPECT_EQ(MinMaxEnvelope(x.data(), n, columns, positions.data(), values.data(), &count), CountBelowOneErr);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(positions[0], -1.0);
    }
}

}  // namespace
