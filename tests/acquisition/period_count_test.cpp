// The oscilloscope's period count on synthetic blocks: crossings of each channel's DC estimate over the 2047
// neighbouring pairs, halved with truncation, plus one.
#include "osciloscop.h"
#include "statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using Block = std::vector<double>;

Block sine(double frequencyHz, double amplitude, double level = 0.0, double phase = 0.0)
{
    Block x(LUNGIME_BLOC);
    for (int i = 0; i < LUNGIME_BLOC; i++)
        x[i] = level + amplitude * std::sin(2.0 * M_PI * frequencyHz * i / RATA_ESANTIONARE + phase);
    return x;
}

// `periods` whole periods in the block, starting at `phase` radians.
Block wholePeriods(int periods, double phase)
{
    return sine(RATA_ESANTIONARE * periods / LUNGIME_BLOC, 0.8, 0.0, phase);
}

Block constant(double value)
{
    return Block(LUNGIME_BLOC, value);
}

// Level 1 with the samples listed set to -1 (the DC estimate stays just below 1).
Block levelOneWithDips(std::vector<int> indices)
{
    Block x = constant(1.0);
    for (int i : indices)
        x[i] = -1.0;
    return x;
}

// Runs of +1 and -1 that change sign at the indices listed.
Block steps(std::vector<int> changes)
{
    Block x(LUNGIME_BLOC);
    double sign = 1.0;
    size_t next = 0;
    for (int i = 0; i < LUNGIME_BLOC; i++) {
        if (next < changes.size() && i == changes[next]) {
            sign = -sign;
            next++;
        }
        x[i] = sign;
    }
    return x;
}

// Zero everywhere but +1, -1, +1, -1 at 500, 700, 1348 and 1548: antisymmetric about the middle, so the
// windowed samples cancel and the DC estimate is exactly 0, the value of every other sample. The signal
// changes sign three times, each time through samples at that level only.
Block crossingsThroughTheLevel()
{
    Block x = constant(0.0);
    x[500] = 1.0;
    x[700] = -1.0;
    x[LUNGIME_BLOC - 700] = 1.0;
    x[LUNGIME_BLOC - 500] = -1.0;
    return x;
}

struct Case {
    const char *name;
    std::function<Block()> channel1;
    std::function<Block()> channel2;
    int periods1;
    int periods2;
};

// Test names carry the case's name, so ctest lists it instead of the case's bytes.
void PrintTo(const Case &value, std::ostream *out) { *out << value.name; }

class PeriodCount : public ::testing::TestWithParam<Case> {};

TEST_P(PeriodCount, CountsEachChannelOnItsOwn)
{
    const Case &c = GetParam();
    const Block channel1 = c.channel1();
    const Block channel2 = c.channel2();
    int counted1 = -1;
    int counted2 = -1;
    CalculNumarPerioadeAchizitionate(channel1.data(), channel2.data(), &counted1, &counted2);
    EXPECT_EQ(counted1, c.periods1);
    EXPECT_EQ(counted2, c.periods2);
}

const Case cases[] = {
    // 2048 x 1000 / 44100 = 46.4 periods: 92 or 93 crossings.
    {"Sine1kHzAndConstant", [] { return sine(1000.0, 0.8); }, [] { return constant(0.3); }, 47, 1},
    {"ConstantAndSine1kHz", [] { return constant(-0.5); }, [] { return sine(1000.0, 0.5, 0.2); }, 1, 47},
    // 4.18 periods: 8 crossings.
    {"Sine90HzAndSilence", [] { return sine(90.0, 1.0); }, [] { return constant(0.0); }, 5, 1},
    // N whole periods cross 2N times unless a crossing falls between the last sample and the block's end:
    // N + 1 periods for most phases.
    {"WholePeriodsCountOneMore", [] { return wholePeriods(47, 0.3); }, [] { return wholePeriods(5, 0.3); }, 48, 6},
    // Every pair crosses: 2047 crossings.
    {"AlternatingSamples",
     [] {
         Block x(LUNGIME_BLOC);
         for (int i = 0; i < LUNGIME_BLOC; i++)
             x[i] = i % 2 ? 1.0 : -1.0;
         return x;
     },
     [] { return constant(1.0); }, 1024, 1},
    // Three crossings: the half is truncated.
    {"OddCrossingsTruncate", [] { return steps({500, 1000, 1500}); }, [] { return steps({1024}); }, 2, 1},
    // A one-sample dip crosses twice; dips in the second and the second-to-last sample need the first and
    // the last pair.
    {"DipsInTheFirstAndLastPairs", [] { return levelOneWithDips({1}); },
     [] { return levelOneWithDips({LUNGIME_BLOC - 2}); }, 2, 2},
    {"DipsAtBothEnds", [] { return levelOneWithDips({1, LUNGIME_BLOC - 2}); },
     [] { return levelOneWithDips({1, 1024, LUNGIME_BLOC - 2}); }, 3, 4},
    {"SamplesAtTheDcLevelAreNotCrossings", crossingsThroughTheLevel, [] { return sine(1000.0, 0.8); }, 1, 47},
};

INSTANTIATE_TEST_SUITE_P(Blocks, PeriodCount, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(PeriodCountLevel, TheCrossingBlockHasItsDcEstimateExactlyAtTheOtherSamples)
{
    // Guards the case above: its samples at 0 sit exactly on the level the count compares with.
    const Block x = crossingsThroughTheLevel();
    double ac = 0.0;
    double dc = 1.0;
    ASSERT_EQ(ACDCEstimator(x.data(), LUNGIME_BLOC, &ac, &dc), 0);
    EXPECT_EQ(dc, 0.0);
}

} // namespace
