// Level crossings, trigger search and waveform measurements: interpolated positions on straight edges,
// hysteresis, search ranges, exact summaries of synthetic signals and the frequency bounds on 8-bit sines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "measurements.h"
#include "synthesis.h"
#include "test_waveforms.h"

namespace {

// Feeds hand-made blocks and synthetic signals to the crossing search, the trigger search and the
// waveform summary. Positions are fractional sample indices counted from 0, and this rate turns
// them into seconds and hertz. Hand-made blocks are checked against positions worked out by hand,
// signals against their formulas. A later test recomputes period and duty from LevelCrossings
// alone, which ties the summary to the crossing search. Outputs preset to odd values show whether
// a failing call wrote to them.
constexpr double rate = 44100.0;

// Runs LevelCrossings with room for 16 positions and cuts `at` down to the number found. The count
// starts at -1, so a call that fails without writing it leaves `at` empty instead of full of
// filler. The status is returned for the caller to assert before it reads `at`.
int Crossings(const std::vector<double> &x, double level, int slope, double hysteresis, std::vector<double> &at)
{
    at.assign(16, -1.0);
    int count = -1;
    const int status =
        LevelCrossings(x.data(), static_cast<int>(x.size()), level, slope, hysteresis, at.data(), 16, &count);
    at.resize(count < 0 ? 0 : static_cast<size_t>(count));
    return status;
}

TEST(Crossings, ATwoSampleEdgeIsInterpolatedLinearly)
{
    std::vector<double> at;
    // A straight edge from -3 to 3 and back: every level is met where the line meets it.
    const std::vector<double> x = {-3, -1, 1, 3, 1, -1, -3};
    ASSERT_EQ(Crossings(x, 0.0, SLOPE_RISING, 0.0, at), 0);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_DOUBLE_EQ(at[0], 1.5);
    ASSERT_EQ(Crossings(x, 2.0, SLOPE_RISING, 0.0, at), 0);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_DOUBLE_EQ(at[0], 2.5);
    // Falling from -1 at sample 5 to -3 at sample 6, the line meets -2.5 after 1.5 / 2 = 0.75 of
    // the step.
    ASSERT_EQ(Crossings(x, -2.5, SLOPE_FALLING, 0.0, at), 0);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_DOUBLE_EQ(at[0], 5.75);
    // A sample exactly on the level: the crossing is at that sample, once.
    ASSERT_EQ(Crossings(x, 1.0, SLOPE_RISING, 0.0, at), 0);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_DOUBLE_EQ(at[0], 2.0);
}

TEST(Crossings, ASlowQuantisedEdgeIsFittedByALine)
{
    // A straight line of slope 0.1 per sample through 0 at 10.3, rounded to steps of 0.25: interpolation
    // between the two straddling samples (0 at 10, -0.25 at 9) would put the crossing at 10.0.
    std::vector<double> x(21);
    for (int i = 0; i < 21; i++)
        x[static_cast<size_t>(i)] = std::round((0.1 * (i - 10.3)) / 0.25) * 0.25;
    std::vector<double> at;
    ASSERT_EQ(Crossings(x, 0.0, SLOPE_RISING, 0.4, at), 0);
    ASSERT_EQ(at.size(), 1u);
    // The tolerance is tight enough to reject 10.0, which is 0.3 away.
    EXPECT_NEAR(at[0], 10.3, 0.2);
}

// A burst of a sine rising from silence through a level above it: the silence before the burst and the
// bend of the sine within the fit's band do not move the crossing, exact or in 8 bits, wherever the
// crossing falls between two samples.
TEST(Crossings, ABurstFromSilenceIsLocatedWithinATenthOfASample)
{
    const double omega = 2.0 * M_PI * 1000.0 / rate;
    const double level = 0.3;
    for (const bool quantised : {false, true}) {
        for (double fraction = 0.0; fraction < 1.0; fraction += 0.125) {
            const double crossing = 300.0 + fraction;
            const double start = crossing - std::asin(level / 0.7) / omega;
            std::vector<double> x(600, 0.0);
            for (int i = static_cast<int>(std::ceil(start)); i < start + 220; i++) {
                x[static_cast<size_t>(i)] = 0.7 * std::sin(omega * (i - start));
                if (quantised)
                    x[static_cast<size_t>(i)] = std::lround(x[static_cast<size_t>(i)] * 127.0) / 127.0;
            }
            std::vector<double> at;
            ASSERT_EQ(Crossings(x, level, SLOPE_RISING, 0.14, at), 0);
            ASSERT_FALSE(at.empty());
            EXPECT_NEAR(at[0], crossing, 0.1) << (quantised ? "8-bit, " : "exact, ") << "crossing at " << crossing;
        }
    }
}

TEST(Crossings, HysteresisIgnoresWigglesAroundTheLevel)
{
    const std::vector<double> x = {-1, 0.1, -0.05, 0.1, 1, -1, 0.2, 1};
    std::vector<double> at;
    ASSERT_EQ(Crossings(x, 0.0, SLOPE_RISING, 0.0, at), 0);
    EXPECT_EQ(at.size(), 3u);  // without hysteresis the wiggle counts
    // The dip to -0.05 does not reach 0.3 below the level, so the rise after it no longer counts.
    // A counted crossing is still placed at the level itself: between -1 and 0.1 that is 1 / 1.1
    // of the way.
    ASSERT_EQ(Crossings(x, 0.0, SLOPE_RISING, 0.3, at), 0);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_NEAR(at[0], 1.0 / 1.1, 1e-12);
    EXPECT_NEAR(at[1], 5.0 + 1.0 / 1.2, 1e-12);
    // Never below the level by the hysteresis: no rising crossing at all.
    ASSERT_EQ(Crossings({-0.2, 1, -0.2, 1}, 0.0, SLOPE_RISING, 0.5, at), 0);
    EXPECT_TRUE(at.empty());
}

TEST(Crossings, CapacityBoundsWhatIsWritten)
{
    std::vector<double> x;
    for (int k = 0; k < 10; k++)
        x.insert(x.end(), {-1.0, 1.0});
    double at[3] = {0, 0, 0};
    int count = 0;
    ASSERT_EQ(LevelCrossings(x.data(), static_cast<int>(x.size()), 0.0, SLOPE_RISING, 0.0, at, 3, &count), 0);
    // The ten rising edges are met at 0.5, 2.5, 4.5 and so on; the count gives the three stored,
    // not the ten present.
    EXPECT_EQ(count, 3);
    EXPECT_DOUBLE_EQ(at[2], 4.5);
}

TEST(Trigger, FindsTheFirstCrossingWithinTheRange)
{
    const std::vector<double> x = {-1, 1, -1, 1, -1, 1, -1};
    const int n = static_cast<int>(x.size());
    double at = -7.0;
    ASSERT_EQ(FindTrigger(x.data(), n, 0.0, SLOPE_RISING, 0.0, 0.0, 6.0, &at), 0);
    EXPECT_DOUBLE_EQ(at, 0.5);
    // Starting at 0.6 passes over the crossing at 0.5, so the next rising one is found.
    ASSERT_EQ(FindTrigger(x.data(), n, 0.0, SLOPE_RISING, 0.0, 0.6, 6.0, &at), 0);
    EXPECT_DOUBLE_EQ(at, 2.5);
    ASSERT_EQ(FindTrigger(x.data(), n, 0.0, SLOPE_FALLING, 0.0, 0.0, 6.0, &at), 0);
    EXPECT_DOUBLE_EQ(at, 1.5);
    // From -1 at sample 4 to 1 at sample 5, level 0.5 is met at 4 + 1.5 / 2 = 4.75, inside a range
    // narrower than one sample.
    ASSERT_EQ(FindTrigger(x.data(), n, 0.5, SLOPE_RISING, 0.0, 4.5, 4.9, &at), 0);
    EXPECT_DOUBLE_EQ(at, 4.75);
    at = -7.0;
    // The last rising crossing, at 4.5, lies before this range, and level 2 is above the whole
    // signal. Neither search may change `at`.
    EXPECT_EQ(FindTrigger(x.data(), n, 0.0, SLOPE_RISING, 0.0, 4.6, 6.0, &at), NoCrossingFound);
    EXPECT_EQ(FindTrigger(x.data(), n, 2.0, SLOPE_RISING, 0.0, 0.0, 6.0, &at), NoCrossingFound);
    EXPECT_EQ(at, -7.0);
}

TEST(Trigger, CountErrorsWriteNothing)
{
    const double x[1] = {0.0};
    double at = -7.0;
    WaveformMeasurements m{};
    m.mean = -7.0;
    int count = -7;
    EXPECT_EQ(FindTrigger(x, 1, 0.0, SLOPE_RISING, 0.0, 0.0, 1.0, &at), CountBelowTwoErr);
    EXPECT_EQ(LevelCrossings(x, 0, 0.0, SLOPE_RISING, 0.0, &at, 1, &count), CountBelowTwoErr);
    EXPECT_EQ(MeasureWaveform(x, 1, rate, &m), CountBelowTwoErr);
    EXPECT_EQ(at, -7.0);
    EXPECT_EQ(count, -7);
    EXPECT_EQ(m.mean, -7.0);
}

using testsignals::Shape;

std::vector<double> Signal(Shape shape, int n, double periods, double amplitude, double offset, double duty,
                           double phase)
{
    return testsignals::waveform(shape, n, periods, amplitude, offset, duty, phase);
}

// One signal and what it must measure. Only a two-level signal is expected to report a duty cycle;
// for the others `duty` is just an argument to Signal.
struct SignalCase {
    const char *name;
    Shape shape;
    double periods;  // in 4410 samples: frequency periods * 10 Hz
    double amplitude, offset, duty;
    double rmsAC;  // exact, about the mean, in units of the amplitude
    bool twoLevel;
};

class Measurements : public ::testing::TestWithParam<SignalCase> {};

TEST_P(Measurements, MatchTheSignalsExactValues)
{
    const SignalCase &c = GetParam();
    const int n = 4410;
    // 100 periods in 4410 samples give 100 * 44100 / 4410 = 1000 Hz.
    const double frequency = c.periods * rate / n;
    for (double phase : {0.0, 0.13, 0.61}) {
        SCOPED_TRACE("phase " + std::to_string(phase));
        const auto x = Signal(c.shape, n, c.periods, c.amplitude, c.offset, c.duty, phase);
        WaveformMeasurements m{};
        ASSERT_EQ(MeasureWaveform(x.data(), n, rate, &m), 0);
        ASSERT_EQ(m.hasPeriod, 1);
        EXPECT_NEAR(m.frequency, frequency, frequency * 1e-4);
        EXPECT_NEAR(m.period, 1.0 / frequency, 1e-4 / frequency);
        // The samples miss a triangle's peaks by up to one sample's step.
        const double perSample = 4.0 * c.amplitude * c.periods / n;
        // A triangle travels 4 amplitudes per period, so for triangle_300Hz the step is 4 * 0.9 *
        // 30 / 4410 = 0.024. A sine is flat at its peaks and a square holds its levels, so both
        // get a fixed, tighter bound.
        EXPECT_NEAR(m.peakToPeak, 2.0 * c.amplitude, c.shape == Shape::Triangle ? perSample : c.amplitude * 2e-3);
        // Over whole periods that start at whole samples: within a sample's share of one period.
        const double mean = c.offset + (c.shape == Shape::Square ? c.amplitude * (2.0 * c.duty - 1.0) : 0.0);
        // For square_250Hz_duty25 the mean is 0.1 + 0.4 * (2 * 0.25 - 1) = -0.1 and this value is
        // 0.866 * 0.4 = 0.346.
        const double rmsAC = c.rmsAC * c.amplitude;
        EXPECT_NEAR(m.mean, mean, perSample);
        EXPECT_NEAR(m.rmsAC, rmsAC, perSample);
        EXPECT_NEAR(m.rmsTotal, std::sqrt(mean * mean + rmsAC * rmsAC), perSample);
        EXPECT_EQ(m.hasDuty, c.twoLevel ? 1 : 0);
        if (c.twoLevel) {
            // One sample's share of a period, in percent: at 2 kHz a period has 22.05 samples, so
            // the bound is about 4.5 points.
            EXPECT_NEAR(m.duty, 100.0 * c.duty, 100.0 * c.periods / n);
        }
    }
}

// A square of levels +1 and -1 with duty d has mean 2d - 1 and variance 1 - (2d - 1)^2 = 4d(1 -
// d), hence the factor 2 * sqrt(d(1 - d)), which is 1 at d = 0.5.
const SignalCase signalCases[] = {
    {"sine_1kHz", Shape::Sine, 100, 0.5, 0.0, 0.5, M_SQRT1_2, false},
    {"sine_90Hz_offset", Shape::Sine, 9, 0.3, 0.2, 0.5, M_SQRT1_2, false},
    {"sine_12kHz", Shape::Sine, 1200, 0.8, -0.1, 0.5, M_SQRT1_2, false},
    {"square_500Hz", Shape::Square, 50, 0.6, 0.0, 0.5, 1.0, true},
    {"square_250Hz_duty25", Shape::Square, 25, 0.4, 0.1, 0.25, 2.0 * std::sqrt(0.25 * 0.75), true},
    {"square_2kHz_duty70", Shape::Square, 200, 0.5, 0.0, 0.7, 2.0 * std::sqrt(0.7 * 0.3), true},
    {"triangle_300Hz", Shape::Triangle, 30, 0.9, 0.0, 0.5, 1.0 / std::sqrt(3.0), false},
    {"triangle_3kHz", Shape::Triangle, 300, 0.2, 0.3, 0.5, 1.0 / std::sqrt(3.0), false},
};

// GoogleTest makes these part of the test names, so they must be unique and hold only letters,
// digits and underscores.
std::string CaseName(const ::testing::TestParamInfo<SignalCase> &info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Signals, Measurements, ::testing::ValuesIn(signalCases), CaseName);

TEST(Measurements, AConstantHasNoPeriodAndItsOwnLevel)
{
    const std::vector<double> x(2048, 0.375);
    WaveformMeasurements m{};
    ASSERT_EQ(MeasureWaveform(x.data(), 2048, rate, &m), 0);
    EXPECT_EQ(m.hasPeriod, 0);
    EXPECT_EQ(m.hasDuty, 0);
    EXPECT_EQ(m.peakToPeak, 0.0);
    // 0.375 is 3/8, exact in binary, as are its square and their sums over 2048 samples, so exact
    // comparison is possible.
    EXPECT_EQ(m.mean, 0.375);
    EXPECT_EQ(m.rmsTotal, 0.375);
    EXPECT_EQ(m.rmsAC, 0.0);
}

TEST(Measurements, LessThanTwoCrossingsOfEitherSlopeHasNoPeriod)
{
    // Half a period of a sine: one falling crossing.
    const auto x = Signal(Shape::Sine, 2048, 0.75, 0.5, 0.0, 0.5, 0.0);
    WaveformMeasurements m{};
    ASSERT_EQ(MeasureWaveform(x.data(), 2048, rate, &m), 0);
    EXPECT_EQ(m.hasPeriod, 0);
    // The peak-to-peak value does not depend on a period being found: the signal still spans 2 *
    // 0.5.
    EXPECT_NEAR(m.peakToPeak, 1.0, 1e-5);
}

// An 8-bit sine as the sound card delivers it (values truncated to whole 127ths), at any phase.
std::vector<double> QuantisedSine(double frequency, double amplitude, double phase)
{
    std::vector<double> x(2048);
    // Truncation is towards zero, so everything between -1/127 and 1/127 becomes 0. Amplitude 0.1
    // peaks at 12.7 and keeps only the whole values -12 to 12, while 0.5 peaks at 63.5 and keeps
    // -63 to 63; the coarser steps explain the wider bound for the small amplitude.
    for (int i = 0; i < 2048; i++)
        x[static_cast<size_t>(i)] =
            std::trunc(127.0 * amplitude * std::sin(2.0 * M_PI * frequency * i / rate + phase)) / 127.0;
    return x;
}

TEST(Measurements, FrequencyOfAn8BitSineWithinItsBounds)
{
    // Within 0.05 % at half full scale and 0.5 % at a tenth, 100 Hz to 15 kHz.
    for (double amplitude : {0.5, 0.1}) {
        const double bound = amplitude == 0.5 ? 5e-4 : 5e-3;
        // The frequency grows by 7 % a step, giving 75 frequencies spread evenly over the octaves.
        // At 100 Hz the block holds only 2048 * 100 / 44100 = 4.6 periods, so few crossings carry
        // the estimate.
        for (double frequency = 100.0; frequency <= 15000.0; frequency *= 1.07) {
            for (double phase : {0.0, 0.7, 1.9, 4.4}) {
                const auto x = QuantisedSine(frequency, amplitude, phase);
                WaveformMeasurements m{};
                ASSERT_EQ(MeasureWaveform(x.data(), 2048, rate, &m), 0);
                ASSERT_EQ(m.hasPeriod, 1) << frequency << " Hz";
                ASSERT_NEAR(m.frequency, frequency, frequency * bound)
                    << frequency << " Hz at " << amplitude << " FS, phase " << phase;
            }
        }
    }
}

// Noise 17 dB below the sine (uniform, of power A²/100 against A²/2) moves samples near each crossing
// across the level and back: each crossing must still count once. Within 0.5 %, 100 Hz to 10 kHz.
TEST(Measurements, FrequencyOfANoisySineWithinHalfAPercent)
{
    int seed = 1;
    for (double frequency : {100.0, 440.0, 1000.0, 3000.0, 10000.0}) {
        for (int read = 0; read < 6; read++) {
            const double amplitude = 0.5;
            std::vector<double> noise(2048);
            WhiteNoise(2048, amplitude * std::sqrt(3.0 / 100.0), seed++, noise.data());
            std::vector<double> x(2048);
            for (int i = 0; i < 2048; i++)
                x[i] = std::round(127.0 * (amplitude * std::sin(2.0 * M_PI * frequency * i / rate + 0.3 * read) +
                                           noise[i])) / 127.0;
            WaveformMeasurements m{};
            ASSERT_EQ(MeasureWaveform(x.data(), 2048, rate, &m), 0);
            ASSERT_EQ(m.hasPeriod, 1);
            EXPECT_NEAR(m.frequency, frequency, 0.005 * frequency) << frequency << " Hz, read " << read;
        }
    }
}

// The measurements find both slopes' crossings in one pass over the block; the period and the duty cycle
// must be those the crossings of each slope, found alone by LevelCrossings, give.
TEST(Measurements, PeriodAndDutyAreThoseOfEachSlopesOwnCrossings)
{
    const std::vector<std::vector<double>> blocks = {
        QuantisedSine(997.0, 0.6, 0.4), QuantisedSine(3210.5, 0.2, 2.0),
        Signal(Shape::Square, 2048, 20.5, 0.8, 0.0, 0.3, 0.0),
        Signal(Shape::Square, 2048, 57.3, 0.5, 0.1, 0.75, 0.0)};
    for (size_t b = 0; b < blocks.size(); b++) {
        SCOPED_TRACE("block " + std::to_string(b));
        const std::vector<double> &x = blocks[b];
        double lowest = x[0];
        double highest = x[0];
        for (double v : x) {
            lowest = std::fmin(lowest, v);
            highest = std::fmax(highest, v);
        }
        const double middle = (highest + lowest) / 2.0;
        const double hysteresis = (highest - lowest) / 20.0;
        std::vector<double> crossings[2];
        for (int slope : {SLOPE_RISING, SLOPE_FALLING}) {
            crossings[slope].assign(2048, 0.0);
            int count = 0;
            ASSERT_EQ(LevelCrossings(x.data(), 2048, middle, slope, hysteresis, crossings[slope].data(), 2048, &count), 0);
            crossings[slope].resize(static_cast<size_t>(count));
        }
        // The least-squares spacing of both runs together.
        double covariance = 0.0;
        double rankVariance = 0.0;
        for (const std::vector<double> &run : crossings) {
            double meanPosition = 0.0;
            for (double p : run)
                meanPosition += p / run.size();
            const double meanRank = (run.size() - 1.0) / 2.0;
            for (size_t j = 0; j < run.size(); j++) {
                covariance += (j - meanRank) * (run[j] - meanPosition);
                rankVariance += (j - meanRank) * (j - meanRank);
            }
        }
        WaveformMeasurements m{};
        ASSERT_EQ(MeasureWaveform(x.data(), 2048, rate, &m), 0);
        ASSERT_EQ(m.hasPeriod, 1);
        // A square's edges are two samples, where both locate a crossing alike; a sine's crossing the
        // measurement locates from a line over its whole transition, the trigger from the samples near the
        // level: their spacings agree within 2e-4 sample.
        EXPECT_NEAR(m.period * rate, covariance / rankVariance, b >= 2 ? 1e-9 : 2e-4);
        const std::vector<double> &rising = crossings[SLOPE_RISING];
        const std::vector<double> &falling = crossings[SLOPE_FALLING];
        EXPECT_EQ(m.hasDuty, b >= 2 ? 1 : 0);
        if (m.hasDuty) {
            double high = 0.0;
            for (size_t j = 0; j + 1 < rising.size(); j++)
                for (double f : falling)
                    if (f > rising[j] && f < rising[j + 1]) {
                        high += f - rising[j];
                        break;
                    }
            EXPECT_NEAR(m.duty, 100.0 * high / (rising.back() - rising.front()), 1e-9);
        }
    }
}

TEST(BlockExtremes, AgreeWithFminAndFmaxNaNsIncluded)
{
    const double nan = std::nan("");
    const std::vector<std::vector<double>> cases = {
        {0.5}, {3, -1, 2}, {-0.25, -0.5, -0.125}, {nan, 2, -7, 1}, {4, nan, -3}, {1, 2, nan}, {nan}, {nan, nan, 6}};
    for (const std::vector<double> &x : cases) {
        // fmin and fmax return the other operand when one is NaN, so a NaN at the start is
        // replaced by the first number, and the result is NaN only if the block holds nothing
        // else.
        double lowest = x[0];
        double highest = x[0];
        for (double v : x) {
            lowest = std::fmin(lowest, v);
            highest = std::fmax(highest, v);
        }
        // Presets outside the range of the test blocks, so an output left unwritten fails the
        // comparison.
        double low = -99.0;
        double high = 99.0;
        BlockExtremes(x.data(), static_cast<int>(x.size()), &low, &high);
        // NaN is unequal even to itself, so EXPECT_EQ cannot check this case.
        if (std::isnan(lowest)) {
            EXPECT_TRUE(std::isnan(low));
            EXPECT_TRUE(std::isnan(high));
        } else {
            EXPECT_EQ(low, lowest);
            EXPECT_EQ(high, highest);
        }
    }
}

}  // namespace
