// Opening, closing, resetting and describing the input and output devices on the loopback cable.
#include "wavora_fixture.h"

#include <cstring>

namespace {

// The globals and operations of one side, so each case runs on both.
struct Side {
    // The globals are held by address, so a test reads their current values after each call and
    // not a copy from start-up.
    const char *name;
    int (*open)(int, int, int);
    int (*close)();
    int (*reset)();
    int alreadyOpen;
    int *opened;
    HGLOBAL *rawData;
    const WAVEFORMATEX *format;
    DWORD *byteCount;
    // A function and not a pointer, because the input and output handles have different types; a
    // lambda without captures turns either into a plain address.
    const void *(*device)();
    static const Side kSides[2];
};
// The tests are parameterized by index into this array, so the order here and the values 0 and 1
// in the instantiation belong together.
const Side Side::kSides[2] = {
    {"input", wiOpen, wiClose, wiInitBlaster, WaveErrInputOpen, &gbWaveInOpened, &ghWaveInRawData,
     &gWaveInFmtEx, &gdwBytesRecorded, []() -> const void * { return ghWaveInDevice; }},
    {"output", woOpen, woClose, woInitBlaster, WaveErrOutputOpen, &gbWaveOutOpened, &ghWaveOutRawData,
     &gWaveOutFmtEx, &gdwBytesToPlay, []() -> const void * { return ghWaveOutDevice; }},
};

class DeviceSide : public WavoraTest, public ::testing::WithParamInterface<int> {
protected:
    const Side &side() const { return Side::kSides[GetParam()]; }
};

TEST_P(DeviceSide, OpenHoldsDeviceFormatAndRawBlockThenCloseReleasesThem)
{
    const Side &s = side();
    ASSERT_EQ(s.open(2, 44100, 8), 0);
    EXPECT_EQ(*s.opened, 1);
    EXPECT_NE(s.device(), nullptr);
    EXPECT_EQ(*s.byteCount, 0u);
    WAVEFORMATEX expected = wavoraPcmFormat(2, 44100, 8);
    // Compares the whole record with one built by wavoraPcmFormat, so a field that the later
    // checks do not name is covered as well.
    EXPECT_EQ(std::memcmp(s.format, &expected, sizeof expected), 0);
    EXPECT_EQ(s.format->nBlockAlign, 2);
    EXPECT_EQ(s.format->nAvgBytesPerSec, 88200u);
    // The handle is copied because the close sets the global to zero, and the test still has to
    // ask whether that block was released.
    HGLOBAL raw = *s.rawData;
    // 100 frames of two 8-bit samples make 200 bytes.
    EXPECT_EQ(GlobalSize(raw), 200u);

    ASSERT_EQ(s.close(), 0);
    EXPECT_EQ(*s.opened, 0);
    EXPECT_EQ(s.device(), nullptr);
    EXPECT_EQ(*s.rawData, 0);
    EXPECT_EQ(GlobalSize(raw), 0u) << "the raw block is released";
    EXPECT_EQ(s.format->nSamplesPerSec, 44100u) << "the format of the last open stays";
}

TEST_P(DeviceSide, SecondOpenIsRefusedAndChangesNothing)
{
    const Side &s = side();
    ASSERT_EQ(s.open(2, 44100, 8), 0);
    // The device and block are remembered so that a refused open can be shown to leave the same
    // ones in place, not equal replacements.
    const void *device = s.device();
    HGLOBAL raw = *s.rawData;
    EXPECT_EQ(s.open(2, 44100, 8), s.alreadyOpen);
    EXPECT_EQ(s.open(1, 8000, 16), s.alreadyOpen);
    EXPECT_EQ(s.open(3, 1, 2), s.alreadyOpen) << "the open test comes before the argument tests";
    EXPECT_EQ(s.device(), device);
    EXPECT_EQ(*s.rawData, raw);
    EXPECT_EQ(s.format->nChannels, 2);
    EXPECT_EQ(s.format->nSamplesPerSec, 44100u);
    EXPECT_EQ(s.format->wBitsPerSample, 8);
    EXPECT_EQ(*s.opened, 1);
}

TEST_P(DeviceSide, BadArgumentsAreRefusedBeforeAnythingIsAllocated)
{
    const Side &s = side();
    // Each row but the last has a single bad value, so each argument is shown to be tested by
    // itself. 48000 is a common rate but not one of the four accepted.
    const int cases[][3] = {{3, 44100, 8}, {0, 44100, 8},  {-1, 8000, 8},  {2, 44101, 8}, {2, 0, 8},
                            {1, 48000, 16}, {2, 44100, 12}, {2, 44100, 0}, {1, 8000, 24}, {3, 7, 9}};
    for (const auto &c : cases) {
        EXPECT_EQ(s.open(c[0], c[1], c[2]), WaveErrBadParam) << c[0] << " " << c[1] << " " << c[2];
        EXPECT_EQ(*s.opened, 0);
        EXPECT_EQ(*s.rawData, 0);
        EXPECT_EQ(s.device(), nullptr);
    }
}

TEST_P(DeviceSide, RawBlockHoldsOneHundredFramesAtOpen)
{
    const Side &s = side();
    // The last column is the size in bytes, 100 * channels * bits / 8: two channels of 16 bits
    // give 400. The side must be closed within the loop, or the next open would be refused.
    const int cases[][4] = {{1, 8000, 8, 100}, {2, 44100, 8, 200}, {1, 22050, 16, 200}, {2, 11025, 16, 400}};
    for (const auto &c : cases) {
        ASSERT_EQ(s.open(c[0], c[1], c[2]), 0);
        EXPECT_EQ(GlobalSize(*s.rawData), std::size_t(c[3])) << c[0] << " channels, " << c[2] << " bits";
        ASSERT_EQ(s.close(), 0);
    }
}

TEST_P(DeviceSide, CloseOnAClosedSideSucceedsEveryTime)
{
    const Side &s = side();
    // Closing is harmless when nothing is open, so cleanup code can call it without testing the
    // state first.
    EXPECT_EQ(s.close(), 0);
    EXPECT_EQ(s.close(), 0);
    ASSERT_EQ(s.open(1, 8000, 8), 0);
    EXPECT_EQ(s.close(), 0);
    EXPECT_EQ(s.close(), 0);
    EXPECT_EQ(*s.opened, 0);
}

TEST_P(DeviceSide, ResetFromOpenClosesAndReleasesEverything)
{
    const Side &s = side();
    // A reset with nothing held also succeeds, so it can be called from any state.
    EXPECT_EQ(s.reset(), 0) << "nothing held";
    ASSERT_EQ(s.open(2, 22050, 16), 0);
    HGLOBAL raw = *s.rawData;
    EXPECT_EQ(s.reset(), 0);
    EXPECT_EQ(*s.opened, 0);
    EXPECT_EQ(s.device(), nullptr);
    EXPECT_EQ(*s.rawData, 0);
    EXPECT_EQ(GlobalSize(raw), 0u);
    EXPECT_EQ(s.open(2, 22050, 16), 0) << "the side opens again after a reset";
}

INSTANTIATE_TEST_SUITE_P(BothSides, DeviceSide, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &info) {
                             // The parameter is only an index, so the name is looked up here to
                             // make the test names say input or output instead of 0 or 1.
                             return std::string(Side::kSides[info.param].name);
                         });

using InputReset = WavoraTest;

TEST_F(InputReset, CloseWithABlockCurrentKeepsTheHeaderUntilReset)
{
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    int task = 0;
    // 44100 frames at 44100 a second are one second of sound, so the block is still recording when
    // the close comes.
    ASSERT_EQ(wiStart(44100, &task), 0);
    ASSERT_EQ(wiClose(), 0);
    EXPECT_EQ(gbWaveInOpened, 0);
    EXPECT_EQ(ghWaveInHdr, task) << "closing leaves the header held";
    EXPECT_GE(GlobalSize(task), sizeof(WAVEHDR));
    // Once the input is closed, wiClear no longer accepts the task, so the header has to be
    // released by the reset below.
    EXPECT_EQ(wiClear(task), WaveErrInputClosed);

    EXPECT_EQ(wiInitBlaster(), 0);
    EXPECT_EQ(ghWaveInHdr, 0);
    EXPECT_EQ(glpWaveInHdr, nullptr);
    EXPECT_EQ(GlobalSize(task), 0u) << "the reset releases the header";
}

TEST_F(InputReset, ResetStopsABlockInFlightAndReleasesItsHeader)
{
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    int task = 0;
    ASSERT_EQ(wiStart(44100, &task), 0);
    // Taken after wiStart, so it is the block in use at the moment of the reset. Unlike the test
    // above, no close comes first: the reset itself has to stop the recording.
    HGLOBAL raw = ghWaveInRawData;
    EXPECT_EQ(wiInitBlaster(), 0);
    EXPECT_EQ(gbWaveInOpened, 0);
    EXPECT_EQ(ghWaveInDevice, nullptr);
    EXPECT_EQ(ghWaveInHdr, 0);
    EXPECT_EQ(GlobalSize(task), 0u);
    EXPECT_EQ(GlobalSize(raw), 0u);
}

using DeviceInfo = WavoraTest;

TEST_F(DeviceInfo, InputInfoCopiesTheCapabilities)
{
    // The platform's own answer serves as the reference, so the test does not depend on the values
    // the cable reports.
    WAVEINCAPSA caps{};
    ASSERT_EQ(waveInGetDevCapsA(WAVE_MAPPER, &caps, sizeof caps), 0u);
    char name[40];
    // Filled with a letter so that the terminator checked below can only come from wiInfo.
    std::memset(name, 'x', sizeof name);
    short version = -1;
    int formats = -1, channels = -1;
    ASSERT_EQ(wiInfo(name, &version, &formats, &channels), 0);
    EXPECT_STREQ(name, caps.szPname);
    EXPECT_LT(std::strlen(name), 32u);
    EXPECT_GT(std::strlen(name), 0u);
    // The version is passed on as the low 16 bits of the driver's word, since the parameter is a
    // short.
    EXPECT_EQ(version, short(caps.vDriverVersion & 0xFFFF));
    EXPECT_EQ(formats, int(caps.dwFormats));
    EXPECT_EQ(channels, int(caps.wChannels));
    EXPECT_NE(formats & int(WAVE_FORMAT_4S08), 0) << "the cable records 44100 frames of 8-bit stereo";
    EXPECT_EQ(gbWaveInOpened, 0) << "describing opens nothing";
}

TEST_F(DeviceInfo, OutputInfoAlsoGivesTheSupportBits)
{
    WAVEOUTCAPSA caps{};
    ASSERT_EQ(waveOutGetDevCapsA(WAVE_MAPPER, &caps, sizeof caps), 0u);
    // Exactly as large as the platform's name field with its terminator, the least room a caller
    // must provide for a full name.
    char name[32];
    short version = -1;
    int formats = -1, channels = -1, support = -1;
    ASSERT_EQ(woInfo(name, &version, &formats, &channels, &support), 0);
    EXPECT_STREQ(name, caps.szPname);
    EXPECT_EQ(formats, int(caps.dwFormats));
    EXPECT_EQ(channels, int(caps.wChannels));
    // The support bits exist for the output only; they say which controls, such as volume, rate or
    // pitch, the device offers.
    EXPECT_EQ(support, int(caps.dwSupport));
    EXPECT_EQ(gbWaveOutOpened, 0);
}

}  // namespace
