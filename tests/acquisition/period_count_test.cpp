// The oscilloscope's period count on synthetic blocks: crossings of each channel's DC estimate over the 2047
// neighbouring pairs, halved with truncation, plus one.
#include "osciloscop.h"
#include "statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using Bloc = std::vector<double>;

Bloc Sinus(double frecventaHz, double amplitudine, double nivel = 0.0)
{
    Bloc x(LUNGIME_BLOC);
    for (int i = 0; i < LUNGIME_BLOC; i++)
        x[i] = nivel + amplitudine * std::sin(2.0 * M_PI * frecventaHz * i / RATA_ESANTIONARE);
    return x;
}

Bloc Constant(double valoare)
{
    return Bloc(LUNGIME_BLOC, valoare);
}

// Level 1 with the samples listed set to -1 (the DC estimate stays just below 1).
Bloc CuEsantioaneNegative(std::vector<int> indici)
{
    Bloc x = Constant(1.0);
    for (int i : indici)
        x[i] = -1.0;
    return x;
}

// Runs of +1 and -1 that change sign at the indices listed.
Bloc Trepte(std::vector<int> schimbari)
{
    Bloc x(LUNGIME_BLOC);
    double semn = 1.0;
    size_t urmatoarea = 0;
    for (int i = 0; i < LUNGIME_BLOC; i++) {
        if (urmatoarea < schimbari.size() && i == schimbari[urmatoarea]) {
            semn = -semn;
            urmatoarea++;
        }
        x[i] = semn;
    }
    return x;
}

// Zero everywhere but +1, -1, +1, -1 at 500, 700, 1348 and 1548: symmetric about the middle, so the window
// cancels and the DC estimate is exactly 0, the value of every other sample. The signal changes sign three
// times, each time through samples at that level only.
Bloc TreceriPrinNivel()
{
    Bloc x = Constant(0.0);
    x[500] = 1.0;
    x[700] = -1.0;
    x[LUNGIME_BLOC - 700] = 1.0;
    x[LUNGIME_BLOC - 500] = -1.0;
    return x;
}

struct Caz {
    const char *nume;
    std::function<Bloc()> canal1;
    std::function<Bloc()> canal2;
    int perioadeCanal1;
    int perioadeCanal2;
};

class NumarPerioade : public ::testing::TestWithParam<Caz> {};

TEST_P(NumarPerioade, CountsEachChannelOnItsOwn)
{
    const Caz &caz = GetParam();
    const Bloc canal1 = caz.canal1();
    const Bloc canal2 = caz.canal2();
    int perioade1 = -1;
    int perioade2 = -1;
    CalculNumarPerioadeAchizitionate(canal1.data(), canal2.data(), &perioade1, &perioade2);
    EXPECT_EQ(perioade1, caz.perioadeCanal1);
    EXPECT_EQ(perioade2, caz.perioadeCanal2);
}

const Caz cazuri[] = {
    // 2048 x 1000 / 44100 = 46.4 periods: 92 or 93 crossings.
    {"Sine1kHzAndConstant", [] { return Sinus(1000.0, 0.8); }, [] { return Constant(0.3); }, 47, 1},
    {"ConstantAndSine1kHz", [] { return Constant(-0.5); }, [] { return Sinus(1000.0, 0.5, 0.2); }, 1, 47},
    // 4.18 periods: 8 crossings.
    {"Sine90HzAndSilence", [] { return Sinus(90.0, 1.0); }, [] { return Constant(0.0); }, 5, 1},
    // Every pair crosses: 2047 crossings.
    {"AlternatingSamples",
     [] {
         Bloc x(LUNGIME_BLOC);
         for (int i = 0; i < LUNGIME_BLOC; i++)
             x[i] = i % 2 ? 1.0 : -1.0;
         return x;
     },
     [] { return Constant(1.0); }, 1024, 1},
    // Three crossings: the half is truncated.
    {"OddCrossingsTruncate", [] { return Trepte({500, 1000, 1500}); }, [] { return Trepte({1024}); }, 2, 1},
    // A one-sample dip crosses twice; dips in the second and the second-to-last sample need the first and
    // the last pair.
    {"DipsInTheFirstAndLastPairs", [] { return CuEsantioaneNegative({1}); },
     [] { return CuEsantioaneNegative({LUNGIME_BLOC - 2}); }, 2, 2},
    {"DipsAtBothEnds", [] { return CuEsantioaneNegative({1, LUNGIME_BLOC - 2}); },
     [] { return CuEsantioaneNegative({1, 1024, LUNGIME_BLOC - 2}); }, 3, 4},
    {"SamplesAtTheDcLevelAreNotCrossings", TreceriPrinNivel, [] { return Sinus(1000.0, 0.8); }, 1, 47},
};

INSTANTIATE_TEST_SUITE_P(Blocks, NumarPerioade, ::testing::ValuesIn(cazuri),
                         [](const ::testing::TestParamInfo<Caz> &info) { return std::string(info.param.nume); });

TEST(NumarPerioadeNivel, TheCrossingBlockHasItsDcEstimateExactlyAtTheOtherSamples)
{
    // Guards the case above: its samples at 0 sit exactly on the level the count compares with.
    const Bloc x = TreceriPrinNivel();
    double ac = 0.0;
    double dc = 1.0;
    ASSERT_EQ(ACDCEstimator(x.data(), LUNGIME_BLOC, &ac, &dc), 0);
    EXPECT_EQ(dc, 0.0);
}

} // namespace
