// Whole-period frequency quantisation of the generators: the modulating or channel frequency rounded up to
// a multiple of 44100 / 2048 Hz, the carrier rounded up to a multiple of the modulating frequency, and
// either rounded down instead where rounding up would pass 22050 Hz.
#include <gtest/gtest.h>

#include "generator.h"

namespace {

constexpr double Step = 44100.0 / 2048.0;  // 21.533203125 Hz, exact in binary

struct FrequencyCase {
    double entered;
    int periods;
};

// Test names carry the case, so ctest lists it instead of the case's bytes.
void PrintTo(const FrequencyCase &value, std::ostream *out) { *out << value.entered << " Hz"; }

class FrequencyQuantisation : public ::testing::TestWithParam<FrequencyCase> {};

TEST_P(FrequencyQuantisation, RoundsUpToWholePeriodsPerBuffer)
{
    double f = GetParam().entered;
    EXPECT_EQ(CuantificaFrecventa(&f), GetParam().periods);
    EXPECT_EQ(f, Step * GetParam().periods);
}

INSTANTIATE_TEST_SUITE_P(Table, FrequencyQuantisation,
                         ::testing::Values(FrequencyCase{1000.0, 47},    // 46.44 periods
                                           FrequencyCase{Step, 1},       // already a step
                                           FrequencyCase{1.0, 1},        // anything above 0 is at least one
                                           FrequencyCase{21.0, 1},
                                           FrequencyCase{0.0, 0},
                                           FrequencyCase{1012.06, 47},   // just under 47 periods
                                           FrequencyCase{107.67, 6},     // a hair above 5 steps
                                           FrequencyCase{Step * 5, 5},
                                           FrequencyCase{22050.0, 1024}, // half the sample rate
                                           FrequencyCase{22049.9, 1024},
                                           FrequencyCase{22060.0, 1024}, // 1025 periods would alias
                                           FrequencyCase{30000.0, 1024}
                                           ));

TEST(FrequencyQuantisationAll, QuantisedValueMapsToItself)
{
    for (int k = 0; k <= 1024; k++) {
        double f = 44100.0 * k / 2048.0;
        const double before = f;
        ASSERT_EQ(CuantificaFrecventa(&f), k);
        ASSERT_EQ(f, before) << "k = " << k;
    }
}

struct CarrierCase {
    double carrier;
    double modulating;
    int modulatingPeriods;
    int carrierPeriods;
};

void PrintTo(const CarrierCase &value, std::ostream *out)
{
    *out << "carrier " << value.carrier << " Hz, modulating " << value.modulating << " Hz";
}

class CarrierQuantisation : public ::testing::TestWithParam<CarrierCase> {};

TEST_P(CarrierQuantisation, RoundsUpToWholeMultipleOfModulating)
{
    const CarrierCase &c = GetParam();
    double fc = c.carrier;
    EXPECT_EQ(CuantificaPurtatoare(&fc, c.modulating, c.modulatingPeriods), c.carrierPeriods);
    EXPECT_EQ(fc, Step * c.carrierPeriods);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CarrierQuantisation,
    ::testing::Values(CarrierCase{1033.59, Step * 6, 6, 48},   // ceil(7.998) = 8 times 6 periods
                      CarrierCase{1033.59, Step * 5, 5, 50},   // ceil(9.6) = 10 times 5
                      CarrierCase{50.0, Step * 5, 5, 5},       // below the modulating: equal to it
                      CarrierCase{Step * 48, Step * 5, 5, 50}, // left over from 6 periods: next multiple of 5
                      CarrierCase{1033.59, 107.67, 6, 60},     // unquantised 107.67 with 6 periods: 10 x 6
                      CarrierCase{1033.59, 107.67, 0, 0},      // no modulating periods yet: 0 Hz
                      CarrierCase{0.0, Step * 6, 6, 0},
                      // Where rounding up would pass 1024 periods (22050 Hz): the last multiple that fits.
                      CarrierCase{22050.0, Step * 100, 100, 1000},  // not 1100, 23686.5 Hz
                      CarrierCase{22050.0, Step * 7, 7, 1022},
                      CarrierCase{21980.0, Step * 7, 7, 1022},      // rounds up to 146 x 7, which fits
                      CarrierCase{22050.0, Step * 8, 8, 1024},      // a multiple landing on 22050 Hz
                      CarrierCase{22050.0, 107.67, 6, 1020},        // unquantised 107.67 with 6 periods
                      CarrierCase{22050.0, Step * 1024, 1024, 1024}));

TEST(CarrierQuantisationAll, WholeMultipleMapsToItself)
{
    for (int nm = 1; nm <= 100; nm++) {
        const double fm = 44100.0 * nm / 2048.0;
        for (int j = 1; j * nm <= 1024; j++) {
            double fc = 44100.0 * (j * nm) / 2048.0;
            const double before = fc;
            ASSERT_EQ(CuantificaPurtatoare(&fc, fm, nm), j * nm) << "nm = " << nm << ", j = " << j;
            ASSERT_EQ(fc, before);
        }
    }
}

} // namespace
