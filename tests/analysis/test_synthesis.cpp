// Waveform synthesis: shapes, phase carried between calls, phase reduction, count errors, and the
// Wichmann-Hill generator behind the white noise. Every test that draws random numbers seeds first.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "synthesis.h"

namespace {

// Calls the sine, square, triangle and noise functions and compares their samples and returned
// phase with hand-worked values or with a separate calculation. The periodic ones are run through
// one signature, so a single loop covers them; the phase, in degrees, goes in through a pointer
// and comes back reduced, ready for the next call. WhiteNoise, srandnum and randnum work on one
// generator state that outlives each call, so an extra or missing draw in between changes what
// follows.
constexpr double Untouched = -777.25;

using Generator = std::function<int(int n, double amplitude, double f, double *phase, double *y)>;

struct Shape {
    std::string name;
    Generator generate;
};

// Generator has no place for a duty cycle, so lambdas fix it at 50 and 30 percent; the second puts
// the falling edge at 108 degrees instead of 180.
std::vector<Shape> Shapes()
{
    return {
        {"SineWave", SineWave},
        {"SquareWave50", [](int n, double a, double f, double *p, double *y) { return SquareWave(n, a, f, p, 50.0, y); }},
        {"SquareWave30", [](int n, double a, double f, double *p, double *y) { return SquareWave(n, a, f, p, 30.0, y); }},
        {"TriangleWave", TriangleWave},
    };
}

TEST(Synthesis, CountErrorsWriteNeitherSamplesNorPhase)
{
    std::vector<Shape> shapes = Shapes();
    shapes.push_back({"WhiteNoise", [](int n, double a, double, double *, double *y) { return WhiteNoise(n, a, 3, y); }});
    for (const Shape &s : shapes)
        for (int n : {0, -1, -4096}) {
            SCOPED_TRACE(s.name + " n=" + std::to_string(n));
            double y[3] = {Untouched, Untouched, Untouched};
            // 725.5 is outside one turn, so reducing the phase before checking the count would
            // leave 5.5 and fail the test.
            double phase = 725.5;
            EXPECT_EQ(s.generate(n, 1.0, 0.01, &phase, y), CountBelowOneErr);
            EXPECT_EQ(phase, 725.5);
            for (double v : y)
                EXPECT_EQ(v, Untouched);
        }
}

TEST(Synthesis, QuarterCycleSine)
{
    double y[9];
    double phase = 0.0;
    ASSERT_EQ(SineWave(9, 0.8, 0.25, &phase, y), 0);
    const double expected[9] = {0, 0.8, 0, -0.8, 0, 0.8, 0, -0.8, 0};
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(y[i], expected[i], 1e-15) << "i=" << i;
    EXPECT_EQ(phase, 90.0); // 9 * 90 = 810 reduced
}

TEST(Synthesis, SquareShapeFollowsTheDutyCycle)
{
    // With a quarter cycle per sample the phases are 0, 90, 180, 270 degrees.
    struct Case {
        double duty;
        std::vector<double> expected;
    };
    // A sample is high while its phase is below duty * 3.6 degrees: 60 percent gives 216, so 0, 90
    // and 180 are high and 270 is low. Duties below 0 or above 100 act like the nearer end.
    const std::vector<Case> cases = {
        {0.0, {-1, -1, -1, -1, -1, -1, -1, -1}},
        {-20.0, {-1, -1, -1, -1, -1, -1, -1, -1}},
        {25.0, {1, -1, -1, -1, 1, -1, -1, -1}}, // the phase equal to the duty point is low
        {50.0, {1, 1, -1, -1, 1, 1, -1, -1}},
        {60.0, {1, 1, 1, -1, 1, 1, 1, -1}},
        {100.0, {1, 1, 1, 1, 1, 1, 1, 1}},
        {250.0, {1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("duty=" + std::to_string(c.duty));
        double y[8];
        double phase = 0.0;
        ASSERT_EQ(SquareWave(8, 2.5, 0.25, &phase, c.duty, y), 0);
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(y[i], 2.5 * c.expected[i]) << "i=" << i;
        EXPECT_EQ(phase, 0.0);
    }
}

TEST(Synthesis, TriangleIsInPhaseWithTheSine)
{
    // Eighth of a cycle per sample: 0, 45, ..., 360 degrees, then the second cycle.
    const double expected[10] = {0, 0.5, 1, 0.5, 0, -0.5, -1, -0.5, 0, 0.5};
    double y[10];
    double phase = 0.0;
    // A negative amplitude turns the wave over: the sample at 90 degrees is -3.0. Ten steps of 45
    // degrees make 450, which is returned as 90.
    ASSERT_EQ(TriangleWave(10, -3.0, 0.125, &phase, y), 0);
    for (int i = 0; i < 10; i++)
        EXPECT_NEAR(y[i], -3.0 * expected[i], 1e-14) << "i=" << i;
    EXPECT_EQ(phase, 90.0);
}

TEST(Synthesis, ZeroFrequencyWritesAConstantAndReducesThePhase)
{
    struct Case {
        std::string name;
        double phaseIn, phaseOut, unitValue;
        Generator generate;
    };
    auto square = [](int n, double a, double f, double *p, double *y) { return SquareWave(n, a, f, p, 50.0, y); };
    // With no step the phase stays put, so the samples all have the value at the reduced input
    // phase: -200 becomes 160, inside the high half of the square, and gives 0.75.
    const std::vector<Case> cases = {
        {"sine at 450", 450.0, 90.0, 1.0, SineWave},
        {"sine at -90", -90.0, 270.0, -1.0, SineWave},
        {"sine at 720", 720.0, 0.0, 0.0, SineWave},
        {"square at -90", -90.0, 270.0, -1.0, square},
        {"square at -200", -200.0, 160.0, 1.0, square},
        {"square at 720", 720.0, 0.0, 1.0, square},
        {"triangle at -90", -90.0, 270.0, -1.0, TriangleWave},
        {"triangle at 810", 810.0, 90.0, 1.0, TriangleWave},
        {"triangle at -1080", -1080.0, 0.0, 0.0, TriangleWave},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        double y[5];
        double phase = c.phaseIn;
        ASSERT_EQ(c.generate(5, 0.75, 0.0, &phase, y), 0);
        EXPECT_EQ(phase, c.phaseOut);
        for (double v : y)
            EXPECT_NEAR(v, 0.75 * c.unitValue, 1e-12);
    }
}

TEST(Synthesis, ReturnedPhaseIsAlwaysInRange)
{
    const std::vector<double> frequencies = {-0.3, -1.0 / 3.0, -0.0001, 1e-9, 0.49, 2.7, 1000.0 / 44100.0};
    for (const Shape &s : Shapes())
        for (double f : frequencies)
            for (double start : {-1e-20, -359.999, 0.0, 359.9999999, 1e6}) {
                double phase = start;
                std::vector<double> y(333);
                ASSERT_EQ(s.generate(333, 1.0, f, &phase, y.data()), 0);
                EXPECT_GE(phase, 0.0) << s.name << " f=" << f << " start=" << start;
                EXPECT_LT(phase, 360.0) << s.name << " f=" << f << " start=" << start;
                const double expected = std::fmod(start + 333 * f * 360.0, 360.0);
                // std::remainder takes the distance to the nearest multiple of 360, so 359.9999999
                // against 0 counts as a tiny error, and a negative result from fmod matches its
                // positive equivalent.
                EXPECT_NEAR(std::remainder(phase - expected, 360.0), 0.0, 1e-6) << s.name << " f=" << f;
            }
}

TEST(Synthesis, FullDutyStaysHighJustBelowZeroPhase)
{
    // A phase a hair below zero lands on 360 when 360 is added; it must count as the start of a cycle.
    double y[1];
    // At 100 percent the duty point is 360 itself and a phase equal to the duty point is low, so
    // an unreduced 360 would give -1.0.
    double phase = -1e-20;
    ASSERT_EQ(SquareWave(1, 1.0, 0.0, &phase, 100.0, y), 0);
    EXPECT_EQ(y[0], 1.0);
    EXPECT_EQ(phase, 0.0);
}

TEST(Synthesis, SuccessiveCallsContinueTheSignal)
{
    const int half = 700;
    for (const Shape &s : Shapes())
        for (double f : {1000.0 / 44100.0, 0.0371, -0.0123, 47.0 / 2048.0}) {
            SCOPED_TRACE(s.name + " f=" + std::to_string(f));
            std::vector<double> whole(2 * half);
            double phase = 33.0;
            ASSERT_EQ(s.generate(2 * half, 1.5, f, &phase, whole.data()), 0);
            const double wholeEndPhase = phase;

            std::vector<double> pieces(2 * half);
            phase = 33.0;
            ASSERT_EQ(s.generate(half, 1.5, f, &phase, pieces.data()), 0);
            ASSERT_EQ(s.generate(half, 1.5, f, &phase, pieces.data() + half), 0);
            EXPECT_NEAR(phase, wholeEndPhase, 1e-9);

            // Mismatches are counted so that a shifted signal gives one failure here instead of up
            // to 1400.
            int differing = 0;
            for (int i = 0; i < 2 * half; i++)
                if (std::fabs(whole[i] - pieces[i]) > 1e-9)
                    differing++;
            EXPECT_EQ(differing, 0);
        }
}

TEST(Synthesis, SineFollowsTheAccumulatedPhase)
{
    const int n = 2048;
    const double f = 1000.0 / 44100.0;
    std::vector<double> y(n);
    double phase = 12.0;
    ASSERT_EQ(SineWave(n, 0.5, f, &phase, y.data()), 0);
    // The reference phase is never reduced and climbs by about 8.16 degrees a sample to roughly
    // 16,700. The 1e-15 tolerance leaves practically no room for a phase summed with different
    // rounding.
    double p = 12.0;
    for (int i = 0; i < n; i++) {
        EXPECT_NEAR(y[i], 0.5 * std::sin(p * 0.017453292519943295), 1e-15) << "i=" << i;
        p += f * 360.0;
    }
}

// The generator as its recurrence is stated, with 64-bit products.
struct ReferenceGenerator {
    std::int64_t s1, s2, s3;
    explicit ReferenceGenerator(std::int64_t seed)
    {
        // Seed 0 would make all three parts zero, and multiplying would keep them there.
        if (seed == 0)
            seed = 32767;
        s1 = seed;
        s2 = (seed * 8191) % 16384;
        s3 = (s2 * 8191) % 16384;
    }
    int Next()
    {
        s1 = 171 * s1 % 30269;
        s2 = 172 * s2 % 30307;
        s3 = 170 * s3 % 30323;
        // Only the fraction of the sum counts, so the result runs from 0 to 32767. Keep the order
        // of the terms: another order can round differently and push a draw over a whole number.
        const double sum = s2 * (1.0 / 30307) + s3 * (1.0 / 30323) + s1 * (1.0 / 30269);
        return static_cast<int>((sum - std::floor(sum)) * 32768);
    }
};

TEST(RandomGenerator, SequenceAfterSeedZero)
{
    srandnum(0);
    // For the first draw the three parts move to 3392, 15074 and 25717; their fractions add up to
    // about 1.45754, and 0.45754 * 32768 is cut down to 14992.
    for (int expected : {14992, 29122, 11392, 22883, 133, 15044})
        EXPECT_EQ(randnum(), expected);
}

TEST(RandomGenerator, FollowsTheRecurrenceForSeveralSeeds)
{
    for (int seed : {0, 1, 2, 1234, 16383, 32767, 100000, 12000000}) {
        SCOPED_TRACE("seed=" + std::to_string(seed));
        srandnum(seed);
        ReferenceGenerator reference(seed);
        for (int i = 0; i < 5000; i++) {
            const int value = randnum();
            ASSERT_EQ(value, reference.Next()) << "draw " << i;
            ASSERT_GE(value, 0);
            ASSERT_LE(value, 32767);
        }
    }
}

TEST(RandomGenerator, StaysInRangeForAnySeed)
{
    for (int seed : {-1, -32767, 2147483647, -2147483647 - 1, 99999999}) {
        srandnum(seed);
        for (int i = 0; i < 2000; i++) {
            const int value = randnum();
            ASSERT_GE(value, 0) << "seed=" << seed;
            ASSERT_LE(value, 32767) << "seed=" << seed;
        }
    }
}

TEST(WhiteNoise, SeedZeroStartsTheKnownSequence)
{
    const double amplitude = 0.3;
    double y[6];
    ASSERT_EQ(WhiteNoise(6, amplitude, 0, y), 0);
    const int draws[6] = {14992, 29122, 11392, 22883, 133, 15044};
    for (int i = 0; i < 6; i++)
        EXPECT_DOUBLE_EQ(y[i], (draws[i] - 16383) * amplitude / 16384) << "i=" << i;
}

TEST(WhiteNoise, SameSeedSameSamplesNegativeSeedContinues)
{
    std::vector<double> first(1000), again(1000), split(1000);
    ASSERT_EQ(WhiteNoise(1000, 1.0, 77, first.data()), 0);
    randnum();
    ASSERT_EQ(WhiteNoise(1000, 1.0, 77, again.data()), 0);
    EXPECT_EQ(first, again);

    ASSERT_EQ(WhiteNoise(400, 1.0, 77, split.data()), 0);
    // A negative seed does not restart the generator, so these 600 samples take up after the first
    // 400 and the two parts equal one run of 1000.
    ASSERT_EQ(WhiteNoise(600, 1.0, -1, split.data() + 400), 0);
    EXPECT_EQ(split, first);
}

TEST(WhiteNoise, SamplesLieOnTheAmplitudeGrid)
{
    const double amplitude = 2.0;
    std::vector<double> y(20000);
    ASSERT_EQ(WhiteNoise(20000, amplitude, 5, y.data()), 0);
    double lowest = 0.0, highest = 0.0;
    for (double v : y) {
        // One step is 2.0 / 16384, a power of two, so this division is exact and the steps can be
        // compared with whole numbers without a tolerance.
        const double steps = v / (amplitude / 16384);
        EXPECT_EQ(steps, std::round(steps));
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    // The range is lopsided: draws of 0 to 32767 less 16383 give -16383 to 16384 steps, so a
    // sample can reach the amplitude but not its negative.
    EXPECT_GE(lowest, -16383 * amplitude / 16384);
    EXPECT_LE(highest, amplitude);
    EXPECT_LT(lowest, -0.99 * amplitude);
    EXPECT_GT(highest, 0.99 * amplitude);
}

TEST(WhiteNoise, CountErrorLeavesTheGeneratorAlone)
{
    srandnum(0);
    double y[1] = {Untouched};
    EXPECT_EQ(WhiteNoise(0, 1.0, 999, y), CountBelowOneErr);
    EXPECT_EQ(y[0], Untouched);
    // Still the first draw after seed 0, so the refused call neither reseeded with 999 nor drew a
    // number.
    EXPECT_EQ(randnum(), 14992);
}

} // namespace
