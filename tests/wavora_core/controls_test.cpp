// Output controls on the loopback cable, which offers playback rate and volume but not pitch.
#include "wavora_fixture.h"

#include <cmath>

namespace {

// The cable's volume word, read and written through a device of the test's own.
DWORD platformVolume()
{
    // The format only has to be one the cable opens. The volume word belongs to the platform
    // device and outlives each open, so a fresh handle sees what the library wrote.
    WAVEFORMATEX format = wavoraPcmFormat(2, 8000, 8);
    HWAVEOUT device = nullptr;
    DWORD word = 0;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), 0u);
    EXPECT_EQ(waveOutGetVolume(device, &word), 0u);
    EXPECT_EQ(waveOutClose(device), 0u);
    return word;
}

void setPlatformVolume(DWORD word)
{
    WAVEFORMATEX format = wavoraPcmFormat(2, 8000, 8);
    HWAVEOUT device = nullptr;
    EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), 0u);
    EXPECT_EQ(waveOutSetVolume(device, word), 0u);
    EXPECT_EQ(waveOutClose(device), 0u);
}

class OutputControls : public WavoraTest {
protected:
    void TearDown() override
    {
        // The volume word survives a close, so without this a level set by one test would carry
        // over into the next.
        setPlatformVolume(0xFFFFFFFFu);
        WavoraTest::TearDown();
    }
};

TEST_F(OutputControls, PitchIsNotOfferedAndTheOutputIsClosedAgain)
{
    EXPECT_EQ(woSetPitch(1.5), WaveErrNoPitch);
    EXPECT_EQ(gbWaveOutOpened, 0);
    EXPECT_EQ(woSetPitch(-0.1), WaveErrNoPitch) << "the support test comes before the argument test";
    EXPECT_EQ(ghWaveOutRawData, 0);
}

TEST_F(OutputControls, VolumeIsSetAndReadBackThroughTheDevice)
{
    ASSERT_EQ(woSetVolume(0.5, 0.25), 0);
    EXPECT_EQ(gbWaveOutOpened, 0);
    // The left level is in the low word and the right in the high word: 0.5 * 65536 is 0x8000 and
    // 0.25 * 65536 is 0x4000.
    EXPECT_EQ(platformVolume(), 0x40008000u);
    double left = -1.0, right = -1.0;
    ASSERT_EQ(woGetVolume(&left, &right), 0);
    EXPECT_EQ(left, 0.5);
    EXPECT_EQ(right, 0.25);
    EXPECT_EQ(gbWaveOutOpened, 0);

    ASSERT_EQ(woSetVolume(0.0, 0.0), 0);
    EXPECT_EQ(platformVolume(), 0u);
    ASSERT_EQ(woSetVolume(0.99999, 0.1), 0);
    // Levels are truncated, not rounded: 0.1 * 65536 = 6553.6 gives 6553 in the high word, and
    // 0.99999 * 65536 = 65535.34 gives 65535 in the low word.
    EXPECT_EQ(platformVolume(), (DWORD(0.1 * 65536.0) << 16) + DWORD(0.99999 * 65536.0));
}

TEST_F(OutputControls, FullVolumeReadsAsAlmostOne)
{
    setPlatformVolume(0xFFFFFFFFu);
    double left = 0.0, right = 0.0;
    ASSERT_EQ(woGetVolume(&left, &right), 0);
    // A 16-bit word stops at 65535, so reading divides by 65536 and never gives exactly 1.0.
    EXPECT_EQ(left, 65535.0 / 65536.0);
    EXPECT_EQ(right, 65535.0 / 65536.0);
}

TEST_F(OutputControls, VolumeOutsideTheRangeIsRefusedAndNothingChanges)
{
    setPlatformVolume(0x12345678u);
    const double nan = std::nan("");
    // Each pair has one bad value, so both positions are tested. 1.0 is refused too: it would
    // scale to 65536, one more than 16 bits hold.
    const double cases[][2] = {{1.0, 0.5}, {0.5, 1.0}, {-0.1, 0.2}, {0.2, -0.0001}, {nan, 0.5}, {0.5, nan}};
    for (const auto &c : cases) {
        EXPECT_EQ(woSetVolume(c[0], c[1]), WaveErrBadParam) << c[0] << " " << c[1];
        EXPECT_EQ(gbWaveOutOpened, 0);
    }
    EXPECT_EQ(platformVolume(), 0x12345678u);
}

TEST_F(OutputControls, PlayRateAcceptsZeroAndMoreOnly)
{
    EXPECT_EQ(woSetPlayRate(2.0), 0);
    EXPECT_EQ(woSetPlayRate(0.0), 0);
    EXPECT_EQ(woSetPlayRate(-0.1), WaveErrBadParam);
    EXPECT_EQ(woSetPlayRate(std::nan("")), 0) << "a factor that is not a number passes the test";
    EXPECT_EQ(gbWaveOutOpened, 0);
}

TEST_F(OutputControls, DeviceOpenedForTheCallUsesTheReportedChannelsAt8000And8Bits)
{
    int channels = 0, formats = 0, support = 0;
    short version = 0;
    char name[32];
    // The channel count is asked of the device first, because the open made for a control uses
    // that count and not a fixed one.
    ASSERT_EQ(woInfo(name, &version, &formats, &channels, &support), 0);
    ASSERT_EQ(woSetVolume(0.5, 0.5), 0);
    EXPECT_EQ(gWaveOutFmtEx.nChannels, channels);
    EXPECT_EQ(gWaveOutFmtEx.nSamplesPerSec, 8000u);
    EXPECT_EQ(gWaveOutFmtEx.wBitsPerSample, 8);
    EXPECT_EQ(ghWaveOutRawData, 0) << "closing released the device's raw block";
}

TEST_F(OutputControls, AControlCalledWhileABlockPlaysClosesTheOutput)
{
    ASSERT_EQ(woOpen(2, 44100, 8), 0);
    std::vector<short> left(2048, 50), right(2048, -50);
    int task = 0;
    ASSERT_EQ(woStart(2048, 1000, left.data(), right.data(), &task), 0);
    ASSERT_NE(task, 0);
    EXPECT_EQ(woSetVolume(0.5, 0.5), 0);
    EXPECT_EQ(gbWaveOutOpened, 0) << "the output is closed, so the sound stops";
    EXPECT_EQ(ghWaveOutDevice, nullptr);
    // The task number handed out by woStart is the header's handle, so it can be compared with the
    // global and measured after the reset.
    EXPECT_EQ(ghWaveOutHdr, task) << "the playing block's header stays held";
    EXPECT_EQ(woInitBlaster(), 0);
    EXPECT_EQ(GlobalSize(task), 0u);
}

TEST_F(OutputControls, AnOpenOutputIsUsedAsItIsAndClosed)
{
    ASSERT_EQ(woOpen(1, 22050, 16), 0);
    EXPECT_EQ(woSetPlayRate(1.0), 0);
    EXPECT_EQ(gbWaveOutOpened, 0);
    // An open made for the call would have left 8000 here, so 22050 proves that the caller's
    // device was used.
    EXPECT_EQ(gWaveOutFmtEx.nSamplesPerSec, 22050u) << "no second open was made";
    EXPECT_EQ(gWaveOutFmtEx.nChannels, 1);
}

}  // namespace
