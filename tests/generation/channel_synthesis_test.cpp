// One channel's buffer of the function generator, by signal type, against waveforms computed here from
// the frequency directly (no phase accumulation), and the noise and unknown-type rules.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "forma_wav.h"
#include "generator.h"

namespace {

constexpr int N = NumarEsantioaneGenerare;
// One period per buffer, about 21.53 Hz; a whole multiple of it fits the 2048 samples without a
// break at the loop.
constexpr double Step = 44100.0 / 2048.0;
constexpr double Tolerance = 1e-9;  // accumulated phase rounding over 2048 samples is far below this

// Gives one buffer at phase 0. It starts as zeros, so a type that writes nothing would look like
// silence here; the unknown-type test therefore fills its own buffer.
std::vector<double> Channel(int type, double amplitude, double frequency)
{
    std::vector<double> buffer(N, 0.0);
    PregatireSemnalGenerare(type, amplitude, frequency, 0.0, buffer.data());
    return buffer;
}

TEST(ChannelSynthesis, SineFollowsTheFrequency)
{
    // Whole periods and fractions are both covered: 440 Hz makes about 20.4 periods per buffer,
    // and 1000 periods come close to half the sample rate.
    for (double frequency : {Step * 47, 1012.06, 440.0, Step * 1000}) {
        const std::vector<double> y = Channel(SEMNAL_SINUS, 0.8, frequency);
        for (int i = 0; i < N; i++)
            ASSERT_NEAR(y[i], 0.8 * std::sin(2 * M_PI * frequency * i / 44100.0), Tolerance)
                << frequency << " Hz, sample " << i;
    }
}

TEST(ChannelSynthesis, TriangleRisesFromZeroInPhaseWithTheSine)
{
    const double frequency = Step * 13;
    const std::vector<double> y = Channel(SEMNAL_TRIUNGHI, 0.6, frequency);
    for (int i = 0; i < N; i++) {
        const double u = std::fmod(13.0 * i / 2048.0, 1.0);  // fraction of the period
        // Three straight pieces: up to 1 at a quarter period, down to -1 at three quarters, then
        // back to 0. For example u = 0.125 gives 0.5 and u = 0.5 gives 0.
        const double unit = u < 0.25 ? 4 * u : u < 0.75 ? 2 - 4 * u : 4 * u - 4;
        ASSERT_NEAR(y[i], 0.6 * unit, Tolerance) << "sample " << i;
    }
}

TEST(ChannelSynthesis, SquareIsHighInTheFirstHalfOfEachPeriod)
{
    // 300 periods per buffer: the phases are exact binary fractions, so the half-period edges are exact.
    const std::vector<double> y = Channel(SEMNAL_DREPTUNGHI, 0.7, Step * 300);
    // Integer arithmetic keeps the expected edges exact: sample 3 is at 900, high; sample 4 at
    // 1200, low; sample 7 at 2100 - 2048 = 52, high again.
    for (int i = 0; i < N; i++)
        ASSERT_EQ(y[i], (300 * i) % 2048 < 1024 ? 0.7 : -0.7) << "sample " << i;
}

TEST(ChannelSynthesis, SquareAtHalfTheSampleRateAlternatesSampleBySample)
{
    // Each sample advances half a period, so the phase alternates between 0 and exactly one half,
    // and the half must count as low.
    const std::vector<double> y = Channel(SEMNAL_DREPTUNGHI, 0.9, 22050.0);
    for (int i = 0; i < N; i++)
        ASSERT_EQ(y[i], i % 2 == 0 ? 0.9 : -0.9) << "sample " << i;
}

TEST(ChannelSynthesis, ZeroHertzSineAndTriangleAreSilentSquareHoldsHigh)
{
    for (double v : Channel(SEMNAL_SINUS, 1.0, 0.0))
        ASSERT_EQ(v, 0.0);
    for (double v : Channel(SEMNAL_TRIUNGHI, 1.0, 0.0))
        ASSERT_EQ(v, 0.0);
    // The phase never leaves 0, which belongs to the high half.
    for (double v : Channel(SEMNAL_DREPTUNGHI, 0.5, 0.0))
        ASSERT_EQ(v, 0.5);
}

TEST(ChannelSynthesis, NoiseRestartsItsSequenceEveryBufferScaledByItsAmplitude)
{
    const std::vector<double> one = Channel(SEMNAL_ZGOMOT, 1.0, 1000.0);
    // Another frequency is used on purpose, as noise must ignore it. This call also sits between
    // the two equal ones, so a sequence that ran on would make them differ.
    const std::vector<double> half = Channel(SEMNAL_ZGOMOT, 0.5, 3000.0);
    const std::vector<double> again = Channel(SEMNAL_ZGOMOT, 1.0, 1000.0);
    // The Wichmann-Hill sequence seeded with 0 starts with 14992, 29122, 11392.
    EXPECT_EQ(one[0], (14992 - 16383) / 16384.0);
    // The offset and divisor bring the integers to about -1 to 1: 29122 gives 12739 / 16384, about
    // 0.78.
    EXPECT_EQ(one[1], (29122 - 16383) / 16384.0);
    EXPECT_EQ(one[2], (11392 - 16383) / 16384.0);
    EXPECT_EQ(one, again);
    for (int i = 0; i < N; i++)
        ASSERT_EQ(half[i], one[i] * 0.5);
}

TEST(ChannelSynthesis, UnknownTypeLeavesTheBufferAsItWas)
{
    for (int type : {4, -1, 100}) {
        std::vector<double> buffer(N);
        // A ramp shows up a buffer that was cleared or filled with a constant, which zeros might
        // hide.
        for (int i = 0; i < N; i++)
            buffer[i] = i * 0.001;
        const std::vector<double> before = buffer;
        PregatireSemnalGenerare(type, 1.0, 1000.0, 0.0, buffer.data());
        EXPECT_EQ(buffer, before) << "type " << type;
    }
}

TEST(ChannelSynthesis, EveryBufferStartsAtTheGivenPhase)
{
    std::vector<double> y(N);
    // The phase is in degrees, so 90 starts the sine at its peak. The second call must start at 0
    // again, carrying nothing over from the first buffer.
    PregatireSemnalGenerare(SEMNAL_SINUS, 1.0, Step * 10, 90.0, y.data());
    EXPECT_NEAR(y[0], 1.0, 1e-15);
    PregatireSemnalGenerare(SEMNAL_SINUS, 1.0, Step * 10, 0.0, y.data());
    EXPECT_EQ(y[0], 0.0);
}

TEST(ChannelSynthesis, WavFileWaveformOfAChannelWithoutAFileIsSilence)
{
    for (int channel : {1, 2}) {
        // Filled with 0.7 beforehand, so the silence must be written and not merely left there.
        std::vector<double> y(N, 0.7);
        PregatesteFormaWav(channel, 1.0, 47, y.data());
        EXPECT_EQ(y, std::vector<double>(N, 0.0)) << "channel " << channel;
    }
}

} // namespace
