// Background recording on the loopback cable: the rate choice, the polled block read as scaled values, and
// the one-call recording that leaves the input closed.
#include "wavora_fixture.h"

#include <cmath>

namespace {

using BackgroundRecording = WavoraTest;

// One 16-bit stereo frame: left 1000, right -2000.
std::vector<unsigned char> constantStereo16()
{
    // Samples are little-endian: E8 03 is 0x03E8, or 1000, and 30 F8 is 0xF830, which as a signed
    // 16-bit value is 63536 - 65536 = -2000.
    return {0xE8, 0x03, 0x30, 0xF8};
}

TEST_F(BackgroundRecording, StartOpensAtTheNearestRateAndStartsABlock)
{
    // A tie goes to the lower rate: 9512.5 is 1512.5 away from both 8000 and 11025 and gives 8000,
    // and 33075 lies midway between 22050 and 44100. Requests beyond either end, such as 0 and
    // 1.0e9, take the lowest or the highest rate.
    const std::pair<double, int> cases[] = {{44000.0, 44100}, {9512.5, 8000}, {33075.0, 22050}, {0.0, 8000},
                                            {1.0e9, 44100},   {11025.0, 11025}};
    for (const auto &c : cases) {
        double actual = -1.0;
        int task = 0;
        // The start opens the device itself and refuses one that is already open, so each pass
        // must end with wiStopRecord before the next can begin.
        ASSERT_EQ(wiStartRecord(1, 64, c.first, 8, &actual, &task), 0) << c.first;
        EXPECT_EQ(actual, double(c.second));
        EXPECT_EQ(gWaveInFmtEx.nSamplesPerSec, DWORD(c.second));
        EXPECT_NE(task, 0);
        EXPECT_EQ(task, ghWaveInHdr);
        int frames = 0;
        ASSERT_TRUE(waitForInputBlock(task, &frames));
        EXPECT_EQ(frames, 64);
        ASSERT_EQ(wiStopRecord(task), 0);
        EXPECT_EQ(gbWaveInOpened, 0) << "stopping closes the device";
        // The identifier is the block's global memory handle, so a size of 0 shows that stopping
        // freed the block too.
        EXPECT_EQ(GlobalSize(task), 0u);
    }
}

TEST_F(BackgroundRecording, StartWhileOpenWritesTheRateAndStartsNothing)
{
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    double actual = -1.0;
    int task = -7;
    // 10000 is 1025 away from 11025 but 2000 from 8000. The rate is written even though the open
    // input is refused; task keeps its -7, and the device keeps the 44100 it was opened with.
    EXPECT_EQ(wiStartRecord(1, 100, 10000.0, 16, &actual, &task), WaveErrInputOpen);
    EXPECT_EQ(actual, 11025.0);
    EXPECT_EQ(task, -7);
    EXPECT_EQ(ghWaveInHdr, 0);
    EXPECT_EQ(gWaveInFmtEx.nSamplesPerSec, 44100u);
}

TEST_F(BackgroundRecording, StartWithBadArgumentsStillWritesTheRate)
{
    double actual = -1.0;
    int task = 0;
    // Three channels are refused, but 22000 has been rounded to 22050 and written all the same.
    EXPECT_EQ(wiStartRecord(3, 100, 22000.0, 8, &actual, &task), WaveErrBadParam);
    EXPECT_EQ(actual, 22050.0);
    EXPECT_EQ(gbWaveInOpened, 0);
}

TEST_F(BackgroundRecording, ReadGivesRawValuesOverFullScale)
{
    LoopedPattern pattern(constantStereo16(), 2, 22050, 16);
    // Gives the playback time to get going, so that the block hears the pattern from its first
    // frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    double actual = 0.0;
    int task = 0;
    ASSERT_EQ(wiStartRecord(2, 512, 22050.0, 16, &actual, &task), 0);
    int frames = 0;
    ASSERT_TRUE(waitForInputBlock(task, &frames));
    // 9.0 lies far outside the scaled range, so an element the read failed to write would stand
    // out.
    std::vector<double> left(512, 9.0), right(512, 9.0);
    ASSERT_EQ(wiReadRecord(task, 2, 16, 512, left.data(), right.data()), 0);
    for (int i = 0; i < 512; ++i) {
        // The divisor is 32767 and not 32768, so 1000 reads as about 0.0305. Exact comparison
        // works because the expected value is the same quotient in double.
        ASSERT_EQ(left[i], 1000.0 / 32767.0) << i;
        ASSERT_EQ(right[i], -2000.0 / 32767.0) << i;
    }
    EXPECT_EQ(ghWaveInHdr, task) << "reading leaves the block current";
    EXPECT_EQ(wiStopRecord(task), 0);
}

TEST_F(BackgroundRecording, ReadOfOneChannelWritesOnlyTheLeftArray)
{
    double actual = 0.0;
    int task = 0;
    ASSERT_EQ(wiStartRecord(1, 128, 8000.0, 8, &actual, &task), 0);
    int frames = 0;
    ASSERT_TRUE(waitForInputBlock(task, &frames));
    std::vector<double> left(128, 9.0), right(128, 9.0);
    ASSERT_EQ(wiReadRecord(task, 1, 8, 128, left.data(), right.data()), 0);
    EXPECT_EQ(right, std::vector<double>(128, 9.0));
    // Nothing known is played here, so only the range is checked. 8-bit samples run from -128 to
    // 127 and are divided by 127, which puts the lowest at about -1.008, slightly below -1.
    for (double value : left)
        ASSERT_TRUE(value >= -128.0 / 127.0 && value <= 1.0) << value;
    EXPECT_EQ(wiStopRecord(task), 0);
}

TEST_F(BackgroundRecording, ReadOfFewerFramesThanTheBlockWritesOnlyThose)
{
    double actual = 0.0;
    int task = 0;
    ASSERT_EQ(wiStartRecord(2, 2048, 44100.0, 8, &actual, &task), 0);
    int frames = 0;
    ASSERT_TRUE(waitForInputBlock(task, &frames));
    // Arrays of exactly the frames asked for: the 2048 recorded frames must not spill anywhere.
    std::vector<double> left(16), right(16);
    EXPECT_EQ(wiReadRecord(task, 2, 8, 16, left.data(), right.data()), 0);
    EXPECT_EQ(wiStopRecord(task), 0);
}

TEST_F(BackgroundRecording, FramesNotYetRecordedReadAsZero)
{
    LoopedPattern pattern(constantStereo16(), 2, 44100, 16);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    double actual = 0.0;
    int task = 0;
    // The block is one second long and is stopped after about 50 ms, roughly 2205 frames, so most
    // of it stays unrecorded.
    ASSERT_EQ(wiStartRecord(2, 44100, 44100.0, 16, &actual, &task), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int frames = 0;
    // wiStop ends the block early and reports the frames recorded so far, but keeps it readable;
    // wiStopRecord would also close the device, so it has to come after the read.
    ASSERT_EQ(wiStop(task, &frames), 0);
    ASSERT_GT(frames, 0);
    ASSERT_LT(frames, 44100);
    std::vector<double> left(44100, 9.0), right(44100, 9.0);
    ASSERT_EQ(wiReadRecord(task, 2, 16, 44100, left.data(), right.data()), 0);
    EXPECT_EQ(left[0], 1000.0 / 32767.0);
    // The boundary is exact: index frames - 1 holds the last recorded sample and index frames the
    // first zero. Zeros in place of the 9.0 show that the read fills the arrays to the length
    // asked for.
    EXPECT_EQ(left[frames - 1], 1000.0 / 32767.0);
    EXPECT_EQ(left[frames], 0.0);
    EXPECT_EQ(right[44099], 0.0);
    EXPECT_EQ(wiStopRecord(task), 0);
}

TEST_F(BackgroundRecording, ReadWithoutAnOpenInputReportsItAndScalesNothingRecorded)
{
    std::vector<double> left(8, 9.0), right(8, 9.0);
    // Despite the error the arrays are written: the 9.0 values become zeros, so a caller who
    // ignores the result gets silence and not old data.
    EXPECT_EQ(wiReadRecord(0, 2, 8, 8, left.data(), right.data()), WaveErrInputClosed);
    EXPECT_EQ(left, std::vector<double>(8, 0.0));
    EXPECT_EQ(right, std::vector<double>(8, 0.0));
    EXPECT_EQ(wiReadRecord(0, 3, 8, 8, left.data(), right.data()), WaveErrInputClosed)
        << "other channel counts transfer nothing";
}

TEST_F(BackgroundRecording, StopWithIdentifierZeroAndNoBlockClosesTheDevice)
{
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    // With no block current ghWaveInHdr is 0, so identifier 0 is accepted and the call just closes
    // the device.
    EXPECT_EQ(wiStopRecord(0), 0);
    EXPECT_EQ(gbWaveInOpened, 0);
    // A second stop reports the closed input, whereas wiClose on a closed device succeeds.
    EXPECT_EQ(wiStopRecord(0), WaveErrInputClosed);
    EXPECT_EQ(wiClose(), 0);
}

TEST_F(BackgroundRecording, StopWithAWrongIdentifierLeavesTheDeviceOpen)
{
    double actual = 0.0;
    int task = 0;
    ASSERT_EQ(wiStartRecord(2, 256, 44100.0, 8, &actual, &task), 0);
    // An identifier that is not the current block's is refused before anything is stopped or
    // closed, so the right one still works afterwards.
    EXPECT_EQ(wiStopRecord(task + 1), WaveErrBadTask);
    EXPECT_EQ(gbWaveInOpened, 1);
    EXPECT_EQ(ghWaveInHdr, task);
    EXPECT_EQ(wiStopRecord(task), 0);
}

TEST_F(BackgroundRecording, RecordWaveformRecordsScalesAndClosesTheInput)
{
    LoopedPattern pattern(constantStereo16(), 2, 22050, 16);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    double actual = 0.0;
    int frames = 0;
    std::vector<double> left(1024, 9.0), right(1024, 9.0);
    // One call opens the input, waits for the whole block, scales it and closes again; the zero
    // handles checked below show that no block or raw buffer is left behind.
    ASSERT_EQ(wiRecordWaveform(2, 1024, 22050.0, 16, &actual, &frames, left.data(), right.data()), 0);
    EXPECT_EQ(actual, 22050.0);
    EXPECT_EQ(frames, 1024);
    EXPECT_EQ(left, std::vector<double>(1024, 1000.0 / 32767.0));
    EXPECT_EQ(right, std::vector<double>(1024, -2000.0 / 32767.0));
    EXPECT_EQ(gbWaveInOpened, 0);
    EXPECT_EQ(ghWaveInHdr, 0);
    EXPECT_EQ(ghWaveInRawData, 0);
}

TEST_F(BackgroundRecording, RecordWaveformOnAnOpenInputFailsAndClosesIt)
{
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    double actual = 0.0;
    int frames = -1;
    std::vector<double> left(64, 9.0), right(64, 9.0);
    // The rate is written before the refusal, but the frame count and the arrays stay as they
    // were. The call also closes the device that the caller had opened, so after such a failure
    // the caller must open it again.
    EXPECT_EQ(wiRecordWaveform(2, 64, 8000.0, 8, &actual, &frames, left.data(), right.data()), WaveErrInputOpen);
    EXPECT_EQ(actual, 8000.0);
    EXPECT_EQ(frames, -1);
    EXPECT_EQ(left, std::vector<double>(64, 9.0));
    EXPECT_EQ(gbWaveInOpened, 0) << "the input is closed on every failure";
}

TEST_F(BackgroundRecording, RecordWaveformWithBadArgumentsLeavesTheInputClosed)
{
    double actual = 0.0;
    int frames = 0;
    double left[4], right[4];
    // 12 bits per sample here and zero frames in the next call are both refused with the input
    // left closed. The arrays can stay uninitialised because nothing reads them.
    EXPECT_EQ(wiRecordWaveform(2, 4, 44100.0, 12, &actual, &frames, left, right), WaveErrBadParam);
    EXPECT_EQ(wiRecordWaveform(2, 0, 44100.0, 8, &actual, &frames, left, right), WaveErrBadParam);
    EXPECT_EQ(gbWaveInOpened, 0);
    EXPECT_EQ(ghWaveInRawData, 0);
}

}  // namespace
