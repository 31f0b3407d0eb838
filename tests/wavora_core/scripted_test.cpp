// Wavora over the scripted backend: platform refusals mapped through real operations and the state each
// one leaves, blocks that never complete, and the words the output controls send.
#include "scripted_backend.h"
#include "wavora_fixture.h"

#include <chrono>
#include <cmath>

namespace {

using scripted::Op;
constexpr WaveDirection In = WaveDirection::In;
constexpr WaveDirection Out = WaveDirection::Out;

// Fixture that runs the library against the scripted devices, so that a test can refuse a chosen
// platform operation, hold blocks back and count calls.
class Scripted : public WavoraTest {
protected:
    void SetUp() override
    {
        // The scripted backend goes in before the base set-up, so whatever that does already meets
        // the scripted devices.
        scripted::install();
        WavoraTest::SetUp();
    }
    void TearDown() override
    {
        scripted::install();  // accepts everything again, so the reset below can close what is open
        WavoraTest::TearDown();
        // The backend is removed last, because the base tear-down still has to reach the devices
        // the test opened through it.
        scripted::remove();
    }
};

// Pairs a result of the platform with the status the library must return for it.
struct Mapping {
    MMRESULT platformResult;
    int status;
};
// The first eight results each have a status of their own. The remaining four have none and must
// all come out as WaveErrUnknown, including the plain number 9.
const Mapping kMappings[] = {
    {MMSYSERR_BADDEVICEID, WaveErrBadDeviceId}, {MMSYSERR_ALLOCATED, WaveErrAllocated},
    {MMSYSERR_INVALHANDLE, WaveErrInvalidHandle}, {MMSYSERR_NODRIVER, WaveErrNoDriver},
    {MMSYSERR_NOMEM, WaveErrNoMemory},           {MMSYSERR_NOTSUPPORTED, WaveErrNotSupported},
    {WAVERR_BADFORMAT, WaveErrBadFormat},        {WAVERR_STILLPLAYING, WaveErrStillPlaying},
    {MMSYSERR_ERROR, WaveErrUnknown},            {MMSYSERR_NOTENABLED, WaveErrUnknown},
    {9, WaveErrUnknown},                         {WAVERR_UNPREPARED, WaveErrUnknown},
};

// ---------------------------------------------------------------------------------------------------------
// Devices.

TEST_F(Scripted, RefusedOpenIsMappedAndLeavesTheSideClosed)
{
    for (const Mapping &m : kMappings) {
        // Each pass replaces the refusal set by the pass before, so the same two opens meet every
        // result in the table.
        scripted::refuse(In, Op::Open, m.platformResult);
        scripted::refuse(Out, Op::Open, m.platformResult);
        EXPECT_EQ(wiOpen(2, 44100, 8), m.status) << m.platformResult;
        EXPECT_EQ(woOpen(2, 44100, 8), m.status) << m.platformResult;
        EXPECT_EQ(gbWaveInOpened, 0);
        EXPECT_EQ(gbWaveOutOpened, 0);
        EXPECT_EQ(ghWaveInDevice, nullptr);
        EXPECT_EQ(ghWaveOutDevice, nullptr);
        EXPECT_EQ(ghWaveInRawData, 0) << "a side left closed keeps no raw block";
        EXPECT_EQ(ghWaveOutRawData, 0);
    }
    // A result of 0 lifts the refusal. The open that follows shows that the failed attempts left
    // nothing behind that blocks the input.
    scripted::refuse(In, Op::Open, 0);
    EXPECT_EQ(wiOpen(2, 44100, 8), 0);
}

TEST_F(Scripted, RefusedResetOrCloseKeepsTheDeviceOpen)
{
    // Closing a side takes a reset and then a close of the device, and a refusal of either one
    // must leave the side as it was.
    for (Op op : {Op::Reset, Op::Close}) {
        ASSERT_EQ(wiOpen(2, 44100, 8), 0);
        ASSERT_EQ(woOpen(1, 8000, 16), 0);
        HWAVEIN input = ghWaveInDevice;
        HWAVEOUT output = ghWaveOutDevice;
        // The handles are remembered so that the checks can tell a side left alone from one that
        // was closed and opened again.
        HGLOBAL inRaw = ghWaveInRawData, outRaw = ghWaveOutRawData;
        // The two sides are refused with different results, so a status taken from the wrong side
        // would show.
        scripted::refuse(In, op, MMSYSERR_NOMEM);
        scripted::refuse(Out, op, MMSYSERR_INVALHANDLE);
        EXPECT_EQ(wiClose(), WaveErrNoMemory);
        EXPECT_EQ(woClose(), WaveErrInvalidHandle);
        EXPECT_EQ(gbWaveInOpened, 1);
        EXPECT_EQ(gbWaveOutOpened, 1);
        EXPECT_EQ(ghWaveInDevice, input);
        EXPECT_EQ(ghWaveOutDevice, output);
        EXPECT_EQ(ghWaveInRawData, inRaw);
        EXPECT_EQ(ghWaveOutRawData, outRaw);
        // Once the refusal is lifted the same call succeeds, so a failed close can simply be tried
        // again.
        scripted::refuse(In, op, 0);
        scripted::refuse(Out, op, 0);
        EXPECT_EQ(wiClose(), 0);
        EXPECT_EQ(woClose(), 0);
        EXPECT_EQ(gbWaveInOpened, 0);
        EXPECT_EQ(gbWaveOutOpened, 0);
    }
}

TEST_F(Scripted, RefusedDeviceResetKeepsEverythingTheDeviceMayStillUse)
{
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    int task = 0;
    // This must be set before the start, so that the block stays queued and the device still owns
    // its memory when the reset is refused.
    scripted::setRecordCompletes(false);
    ASSERT_EQ(wiStart(100, &task), 0);
    HGLOBAL raw = ghWaveInRawData;
    scripted::refuse(In, Op::Reset, MMSYSERR_NODRIVER);
    // The device reset comes before any release. When it is refused the header and the raw block
    // must stay allocated, since the device may still write to them.
    EXPECT_EQ(wiInitBlaster(), WaveErrNoDriver);
    EXPECT_EQ(gbWaveInOpened, 1);
    EXPECT_NE(ghWaveInDevice, nullptr);
    EXPECT_EQ(ghWaveInRawData, raw);
    EXPECT_EQ(ghWaveInHdr, task) << "the queued block is not released under the device";
    EXPECT_GE(GlobalSize(task), sizeof(WAVEHDR));

    scripted::refuse(In, Op::Reset, 0);
    // With the reset accepted, the device, the header and the raw block are all let go. This goes
    // further than wiClose, which leaves a held header in place.
    EXPECT_EQ(wiInitBlaster(), 0);
    EXPECT_EQ(gbWaveInOpened, 0);
    EXPECT_EQ(ghWaveInDevice, nullptr);
    EXPECT_EQ(ghWaveInHdr, 0);
    EXPECT_EQ(GlobalSize(task), 0u);
    EXPECT_EQ(GlobalSize(raw), 0u);
}

TEST_F(Scripted, RefusedCloseDuringResetIsIgnored)
{
    ASSERT_EQ(woOpen(2, 44100, 8), 0);
    // The handle is copied because the library clears its own, and the test needs it to close the
    // device afterwards.
    HWAVEOUT device = ghWaveOutDevice;
    scripted::refuse(Out, Op::Close, MMSYSERR_ERROR);
    // Unlike woClose, which keeps the device open when the platform refuses to close it,
    // woInitBlaster forgets the device and still reports success.
    EXPECT_EQ(woInitBlaster(), 0);
    EXPECT_EQ(gbWaveOutOpened, 0);
    EXPECT_EQ(ghWaveOutDevice, nullptr);
    EXPECT_EQ(ghWaveOutRawData, 0);
    scripted::refuse(Out, Op::Close, 0);
    // The device is closed directly, since the library no longer has a handle to do it with.
    EXPECT_EQ(waveOutClose(device), 0u) << "the platform kept the device the library let go";
}

TEST_F(Scripted, RefusedCapabilityQueryIsMappedAndWritesNothing)
{
    scripted::refuse(In, Op::Caps, MMSYSERR_NODRIVER);
    scripted::refuse(Out, Op::Caps, MMSYSERR_BADDEVICEID);
    // Each output starts with a recognisable value, so that a write by a failing query would be
    // noticed.
    char name[32] = "untouched";
    short version = 7;
    int formats = 7, channels = 7, support = 7;
    EXPECT_EQ(wiInfo(name, &version, &formats, &channels), WaveErrNoDriver);
    EXPECT_EQ(woInfo(name, &version, &formats, &channels, &support), WaveErrBadDeviceId);
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(version, 7);
    // Three untouched sevens add up to 21.
    EXPECT_EQ(formats + channels + support, 21);

    // Only the output query is allowed again. The same variables now have to be overwritten with
    // what the scripted device reports.
    scripted::refuse(Out, Op::Caps, 0);
    scripted::setChannels(1);
    scripted::setSupport(WAVECAPS_VOLUME);
    ASSERT_EQ(woInfo(name, &version, &formats, &channels, &support), 0);
    EXPECT_STREQ(name, "Scripted device");
    EXPECT_EQ(version, 0x0100);
    EXPECT_EQ(formats, 0xFFF);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(support, int(WAVECAPS_VOLUME));
}

// ---------------------------------------------------------------------------------------------------------
// Recording.

TEST_F(Scripted, RecordSplitsWhatTheDeviceDelivers)
{
    // The bytes are left, right, left, right, and 128 is taken from each: 0x80 gives 0, 0xFF gives
    // 127, 0x00 gives -128 and 0x7F gives -1.
    scripted::setRecordPattern({0x80, 0xFF, 0x00, 0x7F});
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    short left[2] = {9, 9}, right[2] = {9, 9};
    int frames = 0;
    ASSERT_EQ(wiRecord(2, &frames, left, right), 0);
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(left[0], 0);
    EXPECT_EQ(left[1], -128);
    EXPECT_EQ(right[0], 127);
    EXPECT_EQ(right[1], -1);
    EXPECT_EQ(gdwBytesRecorded, 4u);
}

// A platform operation to refuse, the result to refuse it with, and the status expected from the
// library call that meets it.
struct StartRefusal {
    Op op;
    MMRESULT result;
    int status;
};

TEST_F(Scripted, RefusedStartStepIsMappedAndLeavesTheHeaderForTheNextStart)
{
    // The three steps of a start are refused one at a time: preparing the header, queueing it and
    // starting the device. The header is already allocated at each of these points.
    const StartRefusal cases[] = {{Op::Prepare, MMSYSERR_NOMEM, WaveErrNoMemory},
                                  {Op::Queue, WAVERR_STILLPLAYING, WaveErrStillPlaying},
                                  {Op::Start, MMSYSERR_NODRIVER, WaveErrNoDriver}};
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    for (const StartRefusal &c : cases) {
        scripted::refuse(In, c.op, c.result);
        int task = -1;
        EXPECT_EQ(wiStart(64, &task), c.status);
        EXPECT_EQ(task, -1) << "no identifier is handed out";
        EXPECT_NE(ghWaveInHdr, 0) << "the header stays held";
        EXPECT_EQ(gbWaveInOpened, 1);
        scripted::refuse(In, c.op, 0);
        // The held header is noted here because the recording below frees it and puts its own in
        // place.
        HGLOBAL stranded = ghWaveInHdr;
        short left[64], right[64];
        int frames = 0;
        // The start inside wiRecord first releases whatever header is held, so a failed start
        // needs no clean-up by the caller.
        EXPECT_EQ(wiRecord(64, &frames, left, right), 0) << "the next recording goes on";
        EXPECT_EQ(frames, 64);
        EXPECT_EQ(GlobalSize(stranded), 0u) << "and releases the stranded header";
    }
}

TEST_F(Scripted, RecordGivesUpOnABlockThatNeverCompletes)
{
    scripted::setRecordCompletes(false);
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    std::vector<short> left(2048, 9), right(2048, 9);
    int frames = -1;
    // The steady clock is used because a change of the system time must not alter the measured
    // wait.
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(wiRecord(2048, &frames, left.data(), right.data()), WaveErrUnknown);
    auto waited = std::chrono::steady_clock::now() - started;
    // 2048 frames at 44100 a second last only about 46 milliseconds, so the wait has a lower limit
    // that does not depend on the length of the block.
    EXPECT_GE(waited, std::chrono::seconds(2)) << "a stalled block gets two seconds at least";
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(left[0], 9);
    EXPECT_NE(ghWaveInHdr, 0) << "the block stays current";
    EXPECT_EQ(gbWaveInOpened, 1);

    HGLOBAL stranded = ghWaveInHdr;
    // The stalled block is still queued, and this reset is what takes it back and frees its
    // header.
    EXPECT_EQ(wiInitBlaster(), 0);
    EXPECT_EQ(GlobalSize(stranded), 0u);
    EXPECT_EQ(gbWaveInOpened, 0);
}

TEST_F(Scripted, RecordWaveformGivesUpOnAStalledBlockAndClosesTheInput)
{
    scripted::setRecordCompletes(false);
    double actual = 0.0;
    int frames = -1;
    std::vector<double> left(256), right(256);
    // The one-call form opens the input itself, so it must also close it when the wait is given
    // up.
    EXPECT_EQ(wiRecordWaveform(2, 256, 44100.0, 8, &actual, &frames, left.data(), right.data()),
              WaveErrUnknown);
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(gbWaveInOpened, 0);
    EXPECT_NE(ghWaveInHdr, 0) << "the closed device leaves its header held";
}

TEST_F(Scripted, TransferWithNothingRecordedReportsNoFrames)
{
    scripted::setRecordCompletes(false);
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    int task = 0;
    ASSERT_EQ(wiStart(100, &task), 0);
    short left[100], right[100];
    int frames = -1;
    // The device has delivered no bytes, so the transfer reports an error and replaces the marker
    // -1 with 0.
    EXPECT_EQ(wiXfer(task, &frames, left, right), WaveErrNoFrames);
    EXPECT_EQ(frames, 0);
    short done = 5;
    // A block still filling is not an error for wiCheck: the call succeeds and the flag goes from
    // 5 to 0.
    EXPECT_EQ(wiCheck(task, &frames, &done), 0);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(wiClear(task), 0);
}

TEST_F(Scripted, RefusedStopIsMappedAndTheBlockStaysCurrent)
{
    scripted::setRecordCompletes(false);
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    int task = 0;
    ASSERT_EQ(wiStart(100, &task), 0);
    // Stopping first stops the device and then unprepares the header. The two refusals are set one
    // after the other to fail each step in turn.
    scripted::refuse(In, Op::Stop, MMSYSERR_NOTSUPPORTED);
    int frames = -1;
    EXPECT_EQ(wiStop(task, &frames), WaveErrNotSupported);
    // A refused stop returns before it stores a frame count.
    EXPECT_EQ(frames, -1);
    scripted::refuse(In, Op::Stop, 0);
    scripted::refuse(In, Op::Unprepare, MMSYSERR_INVALHANDLE);
    EXPECT_EQ(wiStop(task, &frames), WaveErrInvalidHandle);
    EXPECT_EQ(ghWaveInHdr, task);
    scripted::refuse(In, Op::Unprepare, 0);
    // A stop that failed partway can be repeated, and here it succeeds with 0 frames because
    // nothing was delivered.
    EXPECT_EQ(wiStop(task, &frames), 0);
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(wiClear(task), 0);
}

TEST_F(Scripted, RefusedClearIsMappedAndTheBlockStaysCurrent)
{
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    int task = 0;
    ASSERT_EQ(wiStart(100, &task), 0);
    // A clear resets the device and then unprepares the header. If either is refused, the header
    // must remain allocated and current so that the clear can be repeated.
    for (Op op : {Op::Reset, Op::Unprepare}) {
        scripted::refuse(In, op, MMSYSERR_NOMEM);
        EXPECT_EQ(wiClear(task), WaveErrNoMemory);
        EXPECT_EQ(ghWaveInHdr, task);
        EXPECT_GE(GlobalSize(task), sizeof(WAVEHDR));
        scripted::refuse(In, op, 0);
    }
    EXPECT_EQ(wiClear(task), 0);
    EXPECT_EQ(ghWaveInHdr, 0);
}

TEST_F(Scripted, ClearWithNoBlockCurrentLeavesThePlatformAlone)
{
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    // The counts are taken after the open, so the differences below come only from the two calls
    // being tested.
    int resets = scripted::calls(In, Op::Reset), unprepares = scripted::calls(In, Op::Unprepare);
    EXPECT_EQ(wiClear(0), 0);
    // With no block to release, wiStopRecord goes straight on to close the input, and that close
    // accounts for the single extra reset.
    EXPECT_EQ(wiStopRecord(0), 0);
    EXPECT_EQ(scripted::calls(In, Op::Unprepare), unprepares);
    EXPECT_EQ(scripted::calls(In, Op::Reset), resets + 1) << "only the close resets the device";
}

TEST_F(Scripted, RecordReportsARefusedReleaseAndKeepsTheBlock)
{
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    // Only the release fails here. The samples have been copied by then, so the caller gets an
    // error status together with a valid frame count.
    scripted::refuse(In, Op::Unprepare, MMSYSERR_ERROR);
    short left[8], right[8];
    int frames = 0;
    EXPECT_EQ(wiRecord(8, &frames, left, right), WaveErrUnknown);
    EXPECT_EQ(frames, 8) << "the block was recorded and transferred";
    EXPECT_NE(ghWaveInHdr, 0);
}

TEST_F(Scripted, StopRecordKeepsTheDeviceOpenWhenTheBlockIsNotReleased)
{
    double actual = 0.0;
    int task = 0;
    ASSERT_EQ(wiStartRecord(2, 64, 44100.0, 8, &actual, &task), 0);
    // The block has to be released before the input is closed. When that fails the call stops
    // there, and the identifier stays good for the second attempt below.
    scripted::refuse(In, Op::Reset, MMSYSERR_NODRIVER);
    EXPECT_EQ(wiStopRecord(task), WaveErrNoDriver);
    EXPECT_EQ(gbWaveInOpened, 1);
    scripted::refuse(In, Op::Reset, 0);
    EXPECT_EQ(wiStopRecord(task), 0);
    EXPECT_EQ(gbWaveInOpened, 0);
}

TEST_F(Scripted, RecordWaveformClosesTheInputOnEveryFailure)
{
    // The cases fail the call at different stages: starting the block, releasing it after the
    // transfer, and opening the device in the first place.
    const StartRefusal cases[] = {{Op::Start, MMSYSERR_NODRIVER, WaveErrNoDriver},
                                  {Op::Unprepare, MMSYSERR_NOMEM, WaveErrNoMemory},
                                  {Op::Open, MMSYSERR_ALLOCATED, WaveErrAllocated}};
    for (const StartRefusal &c : cases) {
        scripted::refuse(In, c.op, c.result);
        double actual = 0.0;
        int frames = 0;
        std::vector<double> left(32), right(32);
        EXPECT_EQ(wiRecordWaveform(2, 32, 44100.0, 8, &actual, &frames, left.data(), right.data()), c.status);
        EXPECT_EQ(gbWaveInOpened, 0);
        EXPECT_EQ(ghWaveInRawData, 0);
        scripted::refuse(In, c.op, 0);
        // Closing the input can leave a header held, so this clears the state before the next
        // case. With nothing left open it simply succeeds.
        EXPECT_EQ(wiInitBlaster(), 0);
    }
}

TEST_F(Scripted, ReadRecordScalesTheDeliveredBytes)
{
    // Samples are divided by 127 after the offset of 128 is removed: 0xFF becomes 127 / 127 = 1.0
    // and 0x00 becomes -128 / 127, a little below -1.0.
    scripted::setRecordPattern({0xFF, 0x00});
    double actual = 0.0;
    int task = 0;
    ASSERT_EQ(wiStartRecord(2, 16, 11025.0, 8, &actual, &task), 0);
    std::vector<double> left(16), right(16);
    ASSERT_EQ(wiReadRecord(task, 2, 8, 16, left.data(), right.data()), 0);
    EXPECT_EQ(left, std::vector<double>(16, 1.0));
    EXPECT_EQ(right, std::vector<double>(16, -128.0 / 127.0));
    EXPECT_EQ(wiStopRecord(task), 0);
}

// ---------------------------------------------------------------------------------------------------------
// Output controls.

struct WordCase {
    double factor;
    DWORD word;
};
// The word is the factor times 65536, so 1.5 becomes 0x18000. Only the low 32 bits are kept, which
// turns 65536.5 into 0x8000. NaN and infinity are sent as 1.0, which is 0x10000.
const WordCase kFactorWords[] = {
    {1.5, 0x18000}, {2.0, 0x20000}, {0.0, 0}, {1.0, 0x10000}, {0.25, 0x4000}, {65536.5, 0x8000},
    {3.0 + 1.0 / 65536.0, 0x30001}, {std::nan(""), 0x10000}, {INFINITY, 0x10000},
};

TEST_F(Scripted, PitchAndRateSendSixteenDotSixteenWords)
{
    std::vector<DWORD> expected;
    for (const WordCase &c : kFactorWords) {
        EXPECT_EQ(woSetPitch(c.factor), 0) << c.factor;
        EXPECT_EQ(woSetPlayRate(c.factor), 0) << c.factor;
        // The output was closed before the calls, so each control opens the device for itself and
        // closes it again.
        EXPECT_EQ(gbWaveOutOpened, 0);
        expected.push_back(c.word);
    }
    // The backend lists the words in the order they were sent, so this also shows that each factor
    // led to exactly one platform call.
    EXPECT_EQ(scripted::words(Op::SetPitch), expected);
    EXPECT_EQ(scripted::words(Op::SetPlaybackRate), expected);
}

TEST_F(Scripted, VolumeSendsRightHighAndLeftLow)
{
    ASSERT_EQ(woSetVolume(0.5, 0.25), 0);
    ASSERT_EQ(woSetVolume(0.0, 0.0), 0);
    ASSERT_EQ(woSetVolume(65535.0 / 65536.0, 1.0 / 65536.0), 0);
    // Each channel is scaled by 65536 into 16 bits: left 0.5 is 0x8000 in the low half and right
    // 0.25 is 0x4000 in the high half. In the last word left is 0xFFFF and right is 1.
    EXPECT_EQ(scripted::words(Op::SetVolume), (std::vector<DWORD>{0x40008000u, 0u, 0x0001FFFFu}));
    EXPECT_EQ(gbWaveOutOpened, 0);
}

TEST_F(Scripted, VolumeIsReadFromTheWord)
{
    // Dividing by 65536 means that the largest half-word, 0xFFFF, reads as slightly less than 1.0.
    // These fractions are exact in a double, so they can be compared with EXPECT_EQ.
    const std::pair<DWORD, std::pair<double, double>> cases[] = {
        {0xFFFFFFFFu, {65535.0 / 65536.0, 65535.0 / 65536.0}}, {0x40008000u, {0.5, 0.25}}, {0u, {0.0, 0.0}}};
    for (const auto &c : cases) {
        scripted::setVolumeWord(c.first);
        double left = -1.0, right = -1.0;
        ASSERT_EQ(woGetVolume(&left, &right), 0);
        EXPECT_EQ(left, c.second.first);
        EXPECT_EQ(right, c.second.second);
        EXPECT_EQ(gbWaveOutOpened, 0);
    }
}

TEST_F(Scripted, ArgumentsOutOfRangeAreRefusedWithoutAPlatformCall)
{
    EXPECT_EQ(woSetPitch(-0.1), WaveErrBadParam);
    EXPECT_EQ(woSetPlayRate(-1.0), WaveErrBadParam);
    // A volume of 1.0 would scale to 0x10000, which does not fit in 16 bits, so the range ends
    // just below 1.0.
    EXPECT_EQ(woSetVolume(1.0, 0.5), WaveErrBadParam);
    // NaN is refused as a volume, although pitch and play rate accept it and send 1.0.
    EXPECT_EQ(woSetVolume(0.5, std::nan("")), WaveErrBadParam);
    EXPECT_EQ(scripted::calls(Out, Op::SetPitch), 0);
    EXPECT_EQ(scripted::calls(Out, Op::SetPlaybackRate), 0);
    EXPECT_EQ(scripted::calls(Out, Op::SetVolume), 0);
    EXPECT_EQ(gbWaveOutOpened, 0);
    // The range is checked only after the device has been opened, so a refused argument still
    // costs one open and one close for each of the four calls.
    EXPECT_EQ(scripted::calls(Out, Op::Open), 4) << "each call opened the device";
    EXPECT_EQ(scripted::calls(Out, Op::Close), 4) << "and closed it again";
}

TEST_F(Scripted, MissingControlsAreReportedAndTheOutputClosed)
{
    // The device now reports no optional controls, and the library must find this out from the
    // capabilities without trying the control itself.
    scripted::setSupport(0);
    double left = 3.0, right = 3.0;
    EXPECT_EQ(woSetPitch(1.0), WaveErrNoPitch);
    EXPECT_EQ(woSetPlayRate(1.0), WaveErrNoPlayRate);
    EXPECT_EQ(woSetVolume(0.5, 0.5), WaveErrNoVolume);
    EXPECT_EQ(woGetVolume(&left, &right), WaveErrNoVolume);
    // A missing control leaves the caller's variables alone, whereas a query the platform refuses
    // sets them to 0.0.
    EXPECT_EQ(left, 3.0);
    EXPECT_EQ(gbWaveOutOpened, 0);
    EXPECT_EQ(scripted::calls(Out, Op::SetPitch) + scripted::calls(Out, Op::SetPlaybackRate) +
                  scripted::calls(Out, Op::SetVolume) + scripted::calls(Out, Op::GetVolume),
              0);

    // With pitch alone reported, one control works and the other is refused, so each is tested
    // against its own capability flag.
    scripted::setSupport(WAVECAPS_PITCH);
    EXPECT_EQ(woSetPlayRate(1.0), WaveErrNoPlayRate);
    EXPECT_EQ(woSetPitch(1.0), 0);
}

TEST_F(Scripted, RefusedControlIsMappedAndTheOutputClosed)
{
    // Each control is refused with a different result, so a status that came from another call
    // would be noticed.
    scripted::refuse(Out, Op::SetVolume, MMSYSERR_NOTSUPPORTED);
    scripted::refuse(Out, Op::SetPitch, MMSYSERR_INVALHANDLE);
    scripted::refuse(Out, Op::SetPlaybackRate, MMSYSERR_ERROR);
    scripted::refuse(Out, Op::GetVolume, MMSYSERR_NODRIVER);
    EXPECT_EQ(woSetVolume(0.5, 0.5), WaveErrNotSupported);
    EXPECT_EQ(woSetPitch(1.0), WaveErrInvalidHandle);
    EXPECT_EQ(woSetPlayRate(1.0), WaveErrUnknown);
    double left = 3.0, right = 3.0;
    EXPECT_EQ(woGetVolume(&left, &right), WaveErrNoDriver);
    EXPECT_EQ(left, 0.0) << "a refused query reads as silent";
    EXPECT_EQ(right, 0.0);
    EXPECT_EQ(gbWaveOutOpened, 0);
}

TEST_F(Scripted, ControlFailsEarlyWhenTheDeviceCannotBeDescribedOrOpened)
{
    scripted::refuse(Out, Op::Caps, MMSYSERR_NODRIVER);
    EXPECT_EQ(woSetVolume(0.5, 0.5), WaveErrNoDriver);
    // The capabilities are read before the device is opened, so a failed query means no open is
    // attempted.
    EXPECT_EQ(scripted::calls(Out, Op::Open), 0);
    scripted::refuse(Out, Op::Caps, 0);
    scripted::refuse(Out, Op::Open, MMSYSERR_ALLOCATED);
    EXPECT_EQ(woSetPitch(1.0), WaveErrAllocated);
    scripted::refuse(Out, Op::Open, 0);
    // The channel count for the open comes from the capabilities, so a device reporting 3 channels
    // gives a format that woOpen refuses.
    scripted::setChannels(3);
    // Null pointers can be passed because the call fails before it reads a volume, as the count of
    // GetVolume calls below confirms.
    EXPECT_EQ(woGetVolume(nullptr, nullptr), WaveErrBadParam) << "a device of 3 channels cannot be opened";
    EXPECT_EQ(gbWaveOutOpened, 0);
    EXPECT_EQ(scripted::calls(Out, Op::GetVolume), 0);
}

TEST_F(Scripted, DeviceOpenedForAControlUsesTheReportedChannels)
{
    for (WORD channels : {WORD(1), WORD(2)}) {
        scripted::setChannels(channels);
        ASSERT_EQ(woSetPitch(1.0), 0);
        // The format outlives the close at the end of woSetPitch, so it can still be inspected
        // here. The rate and sample size are the same for either channel count.
        EXPECT_EQ(gWaveOutFmtEx.nChannels, channels);
        EXPECT_EQ(gWaveOutFmtEx.nSamplesPerSec, 8000u);
        EXPECT_EQ(gWaveOutFmtEx.wBitsPerSample, 8);
    }
}

TEST_F(Scripted, ControlWhileABlockPlaysStopsItAndClosesTheOutput)
{
    // The block must still be playing when the control is called, so the device is told not to
    // complete it.
    scripted::setPlayCompletes(false);
    ASSERT_EQ(woOpen(2, 44100, 8), 0);
    std::vector<short> left(64, 10), right(64, -10);
    int task = 0;
    ASSERT_EQ(woStart(64, 5, left.data(), right.data(), &task), 0);
    // The count is taken just before the control, so that the one reset made by closing the output
    // can be told from earlier ones.
    int resets = scripted::calls(Out, Op::Reset);
    // The control works on the device that is already open, but it closes the output afterwards
    // all the same, which cuts the block short.
    EXPECT_EQ(woSetPlayRate(0.5), 0);
    EXPECT_EQ(scripted::calls(Out, Op::Reset), resets + 1);
    EXPECT_EQ(scripted::calls(Out, Op::Open), 1) << "the open device was used";
    EXPECT_EQ(gbWaveOutOpened, 0);
    EXPECT_EQ(ghWaveOutHdr, task) << "the block's header stays held";
}

}  // namespace
