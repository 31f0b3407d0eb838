// Continuous output on the loopback cable: the looped block is heard as the truncated samples of both
// buffers, repeated starts are refused while it plays, and stopping releases everything it made.
#include "output_fixture.h"

#include <cmath>

namespace {

// Each test turns two arrays of doubles into a looped output through the library, then compares
// what the loopback input records with bytes computed here independently. Because a recording
// begins at an arbitrary point of the loop, it covers exactly one block and is accepted in any
// rotation by whole frames. The tests share the library's global handles and buffers, so most end
// with a stop, and the base fixture resets the state around each of them. Other cases follow those
// globals through refused starts, incomplete stops and rate selection.
constexpr int kFrames = 2048;

// One period per buffer of two different shapes, with values in (-1, 1) that never scale to 0.
void fillSignals(std::vector<double> &left, std::vector<double> &right, double phase)
{
    left.resize(kFrames);
    right.resize(kFrames);
    // The phase moves only the left sine. The right ramp is the same for every phase, so signals
    // with phases 0.0 and 1.7 are not frame rotations of each other, and a recording can tell them
    // apart.
    for (int i = 0; i < kFrames; ++i) {
        left[i] = 0.95 * std::sin(2 * M_PI * i / kFrames + phase);
        right[i] = 0.9 * (2.0 * ((i * 3) % kFrames) / kFrames - 1.0);
        // A sample that truncates to 0 would become byte 128, the same as silence. At phase 0.0,
        // left[0] is sin(0) = 0 and is replaced by 0.5, which gives 63 and byte 191.
        if (std::trunc(left[i] * 127) == 0) left[i] = 0.5;
        if (std::trunc(right[i] * 127) == 0) right[i] = -0.5;
    }
}

// The bytes the device should play: trunc(x * 127) + 128 per sample, left first.
std::vector<unsigned char> eightBitBlock(const std::vector<double> &left, const std::vector<double> &right)
{
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i < left.size(); ++i) {
        // Truncation goes towards zero on both sides: 0.5 gives 63.5, then 63, then byte 191,
        // while -0.5 gives -63 and byte 65.
        bytes.push_back((unsigned char)(int(std::trunc(left[i] * 127.0)) + 128));
        bytes.push_back((unsigned char)(int(std::trunc(right[i] * 127.0)) + 128));
    }
    return bytes;
}

// Adds to the output fixture a two-channel, 8-bit start at 44100 Hz with a loop count of -1. The
// started task is kept in task_, so a test can stop it without carrying the identifier itself.
class ContinuousTest : public OutputTest {
protected:
    int generate(const std::vector<double> &left, const std::vector<double> &right, double *actual = nullptr)
    {
        double rate = 0;
        int status = woGenerateWaveform(2, kFrames, 44100.0, 8, -1, &rate, left.data(), right.data(), &task_);
        // The rate is handed over before the status is looked at, so a caller sees it for a
        // refused start too.
        if (actual)
            *actual = rate;
        return status;
    }
    int task_ = 0;
};

TEST_F(ContinuousTest, RecordingHearsBothBuffersTruncatedAndLooped)
{
    std::vector<double> left, right;
    fillSignals(left, right, 0.3);
    double actual = 0;
    ASSERT_EQ(generate(left, right, &actual), 0);
    EXPECT_EQ(actual, 44100.0);
    EXPECT_NE(task_, 0);
    // The task identifier is the handle of the current header itself, which is why later tests
    // compare the two directly.
    EXPECT_EQ(task_, ghWaveOutHdr);
    // The loop count of -1 arrives in the header as the largest DWORD.
    EXPECT_EQ(glpWaveOutHdr->dwLoops, 0xFFFFFFFFu);
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    const std::vector<unsigned char> expected = eightBitBlock(left, right);
    // The recording must be as long as the period, here 2048 frames or 4096 bytes, because
    // isRotationOf rejects unequal sizes. Shifting by 2 bytes keeps left and right from being
    // exchanged in a match.
    EXPECT_TRUE(isRotationOf(recordRaw(kFrames), expected, 2));
    EXPECT_TRUE(isRotationOf(recordRaw(kFrames), expected, 2)) << "still looping a block later";
    EXPECT_EQ(woStopWaveform(2, task_), 0);
}

TEST_F(ContinuousTest, SecondStartIsRefusedAndTheFirstSignalPlaysOn)
{
    std::vector<double> left, right, otherLeft, otherRight;
    fillSignals(left, right, 0.0);
    fillSignals(otherLeft, otherRight, 1.7);
    ASSERT_EQ(generate(left, right), 0);
    const int first = task_;
    double actual = 0;
    // A value no start has written here, so the check below shows that a refused start leaves the
    // caller's task alone.
    int second = 999;
    EXPECT_EQ(woGenerateWaveform(2, kFrames, 44100.0, 8, -1, &actual, otherLeft.data(), otherRight.data(), &second),
              WaveErrOutputOpen);
    // The chosen rate is reported even though the start is refused.
    EXPECT_EQ(actual, 44100.0);
    EXPECT_EQ(second, 999);
    EXPECT_EQ(ghWaveOutHdr, first);
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    EXPECT_TRUE(isRotationOf(recordRaw(kFrames), eightBitBlock(left, right), 2));
    EXPECT_EQ(woStopWaveform(2, first), 0);
}

TEST_F(ContinuousTest, FullScaleAndZeroGiveBytes255And1And128)
{
    // Full scale is 127 on both sides of 128, so 1.0 gives 255 and -1.0 gives 1, not 0. The zeros
    // in frame 1 land in bytes 2 and 3 of the interleaved block.
    std::vector<double> left(kFrames, 1.0), right(kFrames, -1.0);
    left[1] = 0.0;
    right[1] = 0.0;
    ASSERT_EQ(generate(left, right), 0);
    EXPECT_EQ(glpRawDataOutBuffer[0], 255);
    EXPECT_EQ(glpRawDataOutBuffer[1], 1);
    EXPECT_EQ(glpRawDataOutBuffer[2], 128);
    EXPECT_EQ(glpRawDataOutBuffer[3], 128);
    // The per-channel buffers hold the scaled signed samples; the offset of 128 appears only in
    // the raw block.
    EXPECT_EQ(gpLeftBuffer[0], 127);
    EXPECT_EQ(gpRightBuffer[0], -127);
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    EXPECT_TRUE(isRotationOf(recordRaw(kFrames), eightBitBlock(left, right), 2));
    EXPECT_EQ(woStopWaveform(2, task_), 0);
}

TEST_F(ContinuousTest, ChangingTheCallersArraysAfterwardsDoesNotChangeTheSound)
{
    std::vector<double> left, right;
    fillSignals(left, right, 0.9);
    // The expected bytes must be taken before the arrays are overwritten, since they describe the
    // signal as it was at the start.
    const std::vector<unsigned char> expected = eightBitBlock(left, right);
    ASSERT_EQ(generate(left, right), 0);
    std::fill(left.begin(), left.end(), -0.75);
    std::fill(right.begin(), right.end(), 0.25);
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    EXPECT_TRUE(isRotationOf(recordRaw(kFrames), expected, 2));
    EXPECT_EQ(woStopWaveform(2, task_), 0);
}

TEST_F(ContinuousTest, StopReleasesEverythingAndASecondStopFindsTheOutputClosed)
{
    std::vector<double> left, right;
    fillSignals(left, right, 0.1);
    ASSERT_EQ(generate(left, right), 0);
    // The handles are copied because the stop sets the globals to 0, and the copies are needed
    // afterwards to ask whether the memory is gone.
    const HGLOBAL leftHandle = ghLeftData, rightHandle = ghRightData;
    EXPECT_NE(leftHandle, 0);
    EXPECT_NE(rightHandle, 0);
    // Each channel buffer takes two bytes per frame even for 8-bit output: 2048 frames make 4096
    // bytes.
    EXPECT_EQ(GlobalSize(leftHandle), std::size_t(2 * kFrames));
    ASSERT_EQ(woStopWaveform(2, task_), 0);
    EXPECT_EQ(gbWaveOutOpened, 0);
    EXPECT_EQ(ghWaveOutHdr, 0);
    EXPECT_EQ(ghLeftData, 0);
    EXPECT_EQ(gpLeftBuffer, nullptr);
    EXPECT_EQ(ghRightData, 0);
    EXPECT_EQ(gpRightBuffer, nullptr);
    // GlobalSize gives 0 for a handle that is no longer valid, so this shows a real release and
    // not merely a cleared global.
    EXPECT_EQ(GlobalSize(leftHandle), 0u);
    EXPECT_EQ(GlobalSize(rightHandle), 0u);
    EXPECT_EQ(woStopWaveform(2, task_), WaveErrOutputClosed);
    EXPECT_EQ(gbWaveOutOpened, 0);
    EXPECT_EQ(woStopWaveform(2, 0), WaveErrOutputClosed);

    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    EXPECT_EQ(recordRaw(kFrames), std::vector<unsigned char>(2 * kFrames, 128)) << "the output is silent";
    ASSERT_EQ(generate(left, right), 0) << "a new start after a stop";
    EXPECT_EQ(woStopWaveform(2, task_), 0);
}

TEST_F(ContinuousTest, StopWithAWrongTaskStillStopsTheSoundAndKeepsTheHeader)
{
    std::vector<double> left, right;
    fillSignals(left, right, 0.2);
    ASSERT_EQ(generate(left, right), 0);
    // The wrong identifier affects only the header: the device is closed and both channel buffers
    // are released before the error comes back.
    EXPECT_EQ(woStopWaveform(2, task_ + 1), WaveErrBadTask);
    EXPECT_EQ(gbWaveOutOpened, 0);
    EXPECT_EQ(ghLeftData, 0);
    EXPECT_EQ(ghRightData, 0);
    EXPECT_EQ(ghWaveOutHdr, task_);
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    EXPECT_EQ(recordRaw(kFrames), std::vector<unsigned char>(2 * kFrames, 128));
    // The held header has left the device, so the next generation replaces it.
    ASSERT_EQ(generate(left, right), 0);
    EXPECT_EQ(woStopWaveform(2, task_), 0);
    EXPECT_EQ(ghWaveOutHdr, 0);
}

// A requested rate in Hz and the supported rate that the library should open for it.
struct RateCase {
    double requested;
    double chosen;
};

// Test names carry the case, so ctest lists it instead of the case's bytes.
void PrintTo(const RateCase &value, std::ostream *out) { *out << value.requested << " Hz"; }

// Runs the continuous-output fixture once for each rate pair.
class RateChoice : public ContinuousTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(RateChoice, OpensAtTheNearestSupportedRate)
{
    std::vector<double> left(256, 0.5);
    double actual = 0;
    ASSERT_EQ(woGenerateWaveform(1, 256, GetParam().requested, 8, 1, &actual, left.data(), nullptr, &task_), 0);
    EXPECT_EQ(actual, GetParam().chosen);
    // Checks the format the device was opened with, not only the rate reported to the caller.
    EXPECT_EQ(gWaveOutFmtEx.nSamplesPerSec, DWORD(GetParam().chosen));
    EXPECT_EQ(woStopWaveform(1, task_), 0);
}

// The value 9512.5 lies exactly between 8000 and 11025, and the tie goes to the lower rate.
// Requests of 0 and 1.0e9 show that values outside the supported range end at its lowest and
// highest rate.
INSTANTIATE_TEST_SUITE_P(Requests, RateChoice,
                         ::testing::Values(RateCase{44000.0, 44100.0}, RateCase{20000.0, 22050.0},
                                           RateCase{9512.5, 8000.0}, RateCase{0.0, 8000.0},
                                           RateCase{1.0e9, 44100.0}, RateCase{11025.0, 11025.0}));

TEST_F(ContinuousTest, RefusedOpenStillReportsTheRate)
{
    std::vector<double> left(16, 0.5);
    double actual = 0;
    int task = 5;
    // Three channels are refused, yet 20000 is still resolved to 22050, and the task keeps its 5.
    EXPECT_EQ(woGenerateWaveform(3, 16, 20000.0, 8, 1, &actual, left.data(), left.data(), &task), WaveErrBadParam);
    EXPECT_EQ(actual, 22050.0);
    EXPECT_EQ(task, 5);
    EXPECT_EQ(woGenerateWaveform(2, 16, 44100.0, 12, 1, &actual, left.data(), left.data(), &task), WaveErrBadParam);
    EXPECT_EQ(gbWaveOutOpened, 0);
    EXPECT_EQ(ghLeftData, 0);
}

TEST_F(ContinuousTest, MonoMakesOnlyTheLeftBuffer)
{
    std::vector<double> left(kFrames);
    std::vector<unsigned char> expected;
    for (int i = 0; i < kFrames; ++i) {
        left[i] = 0.8 * std::cos(2 * M_PI * 4 * i / kFrames) + 0.1;
        expected.push_back((unsigned char)(int(std::trunc(left[i] * 127.0)) + 128));
    }
    double actual = 0;
    // A non-null, aligned pointer to memory that is not meant to be read. Passing it shows that a
    // mono start does not touch the right array, which a null pointer could not tell apart from a
    // null check.
    const double *unreadable = reinterpret_cast<const double *>(alignof(double));
    ASSERT_EQ(woGenerateWaveform(1, kFrames, 44100.0, 8, -1, &actual, left.data(), unreadable, &task_), 0);
    EXPECT_EQ(ghRightData, 0);
    ASSERT_EQ(wiOpen(1, 44100, 8), 0);
    EXPECT_TRUE(isRotationOf(recordRaw(kFrames), expected, 1));
    EXPECT_EQ(woStopWaveform(1, task_), 0);
    EXPECT_EQ(ghLeftData, 0);
}

TEST_F(ContinuousTest, SixteenBitSamplesAreTruncatedTimes32767)
{
    std::vector<double> left, right;
    fillSignals(left, right, 2.5);
    std::vector<unsigned char> expected;
    for (int i = 0; i < kFrames; ++i) {
        for (double x : {left[i], right[i]}) {
            // The value passes through a signed type first, because converting a negative double
            // straight to an unsigned type is undefined. For -0.5 the sample is -16383, or 0xC001,
            // stored as 01 then C0.
            std::uint16_t s = std::uint16_t(std::int16_t(std::trunc(x * 32767.0)));
            expected.push_back((unsigned char)(s & 0xFF));
            expected.push_back((unsigned char)(s >> 8));
        }
    }
    double actual = 0;
    ASSERT_EQ(woGenerateWaveform(2, kFrames, 44100.0, 16, -1, &actual, left.data(), right.data(), &task_), 0);
    ASSERT_EQ(wiOpen(2, 44100, 16), 0);
    // A frame is now two channels of two bytes, so the shift goes in steps of 4.
    EXPECT_TRUE(isRotationOf(recordRaw(kFrames), expected, 4));
    EXPECT_EQ(woStopWaveform(2, task_), 0);
}

TEST_F(ContinuousTest, StopWithFewerChannelsLeavesNoBufferBehindForTheNextStart)
{
    std::vector<double> left, right;
    fillSignals(left, right, 0.4);
    ASSERT_EQ(generate(left, right), 0);
    const HGLOBAL staleRight = ghRightData;
    // The channel count given to the stop decides which buffers it releases, so a count of 1 after
    // a stereo start succeeds and keeps the right one.
    EXPECT_EQ(woStopWaveform(1, task_), 0);
    EXPECT_EQ(ghRightData, staleRight) << "a one-channel stop leaves the right buffer";
    ASSERT_EQ(generate(left, right), 0);
    EXPECT_EQ(GlobalSize(staleRight), 0u) << "the next start releases it instead of losing it";
    EXPECT_EQ(woStopWaveform(2, task_), 0);
}

}  // namespace
