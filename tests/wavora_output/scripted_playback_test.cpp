// Block playback and continuous output over the scripted wave backend: each platform refusal reaches the
// caller as its status code and leaves the block where the caller can still release it, and a device that
// never finishes a block does not hang woPlay.
#include "output_fixture.h"
#include "scripted_backend.h"

#include <chrono>

namespace {

// The tests call the playback functions while the scripted backend refuses a chosen operation,
// then check the returned status and what the globals still hold. A refusal stays in force until
// the same operation is set to 0, which lets a test fail a call, inspect the state and repeat the
// call successfully. ghWaveOutHdr is the state to follow: it holds the current block, equals the
// task number that woStart hands out, and is 0 once the block is released.
constexpr int kFrames = 256;
constexpr auto Out = WaveDirection::Out;
using scripted::Op;

class ScriptedPlaybackTest : public OutputTest {
protected:
    // The backend goes in before the base set-up and the open, so that the output is opened on it
    // and not on a real device.
    void SetUp() override
    {
        scripted::install();
        OutputTest::SetUp();
        ASSERT_EQ(woOpen(2, 44100, 8), 0);
    }
    // Refusals are lifted first, since one left by a test could make the base class's clean-up
    // fail. The backend is removed last because that clean-up may still call it.
    void TearDown() override
    {
        for (int op = 0; op < int(Op::Count); ++op)
            scripted::refuse(Out, Op(op), 0);
        OutputTest::TearDown();
        scripted::remove();
    }
    std::vector<short> left_ = std::vector<short>(kFrames, 10), right_ = std::vector<short>(kFrames, -10);
};

// Pairs the code that the platform call returns with the status that the library's caller should
// see.
struct StartRefusal {
    const char *name;
    Op op;
    MMRESULT result;
    int expected;
};

// Test names carry the case's name, so ctest lists it instead of the case's bytes.
void PrintTo(const StartRefusal &value, std::ostream *out) { *out << value.name; }

class StartRefusals : public ScriptedPlaybackTest, public ::testing::WithParamInterface<StartRefusal> {};

// A refused start leaves its header current, which lets the caller or the next start release it.
TEST_P(StartRefusals, LeaveTheNewHeaderCurrentAndTheNextStartReplacesIt)
{
    scripted::refuse(Out, GetParam().op, GetParam().result);
    // The marker -3 shows that a failed start does not write the task.
    int task = -3;
    EXPECT_EQ(woStart(kFrames, 1, left_.data(), right_.data(), &task), GetParam().expected);
    EXPECT_EQ(task, -3);
    const HGLOBAL stranded = ghWaveOutHdr;
    ASSERT_NE(stranded, 0);
    EXPECT_EQ(glpWaveOutHdr->dwLoops, 1u);
    // 256 frames of 8-bit stereo take 2 bytes each, 512 in all.
    EXPECT_EQ(glpWaveOutHdr->dwBufferLength, DWORD(2 * kFrames));
    scripted::refuse(Out, GetParam().op, 0);
    ASSERT_EQ(woStart(kFrames, 1, left_.data(), right_.data(), &task), 0);
    EXPECT_EQ(task, ghWaveOutHdr);
    // GlobalSize gives 0 for a handle that is no longer valid, so the second start has freed the
    // stranded header.
    EXPECT_EQ(GlobalSize(stranded), 0u);
    EXPECT_EQ(woClear(task), 0);
}

// The result 99 checks the fallback: it is reported as WaveErrUnknown.
INSTANTIATE_TEST_SUITE_P(Platform, StartRefusals,
                         ::testing::Values(StartRefusal{"Prepare", Op::Prepare, MMSYSERR_NOMEM, WaveErrNoMemory},
                                           StartRefusal{"Write", Op::Queue, MMSYSERR_INVALHANDLE,
                                                        WaveErrInvalidHandle},
                                           StartRefusal{"WriteUnknown", Op::Queue, 99, WaveErrUnknown}),
                         [](const ::testing::TestParamInfo<StartRefusal> &info) { return std::string(info.param.name); });

// Repeats are left to the device: one block is queued once, marked as both the start and the end
// of the loop, with the count in dwLoops.
TEST_F(ScriptedPlaybackTest, StartPreparesAndWritesOnce)
{
    int task = 0;
    ASSERT_EQ(woStart(kFrames, 7, left_.data(), right_.data(), &task), 0);
    EXPECT_EQ(scripted::calls(Out, Op::Prepare), 1);
    EXPECT_EQ(scripted::calls(Out, Op::Queue), 1);
    EXPECT_EQ(glpWaveOutHdr->dwFlags & (WHDR_BEGINLOOP | WHDR_ENDLOOP), WHDR_BEGINLOOP | WHDR_ENDLOOP);
    EXPECT_EQ(glpWaveOutHdr->dwLoops, 7u);
    EXPECT_EQ(glpWaveOutHdr->dwUser, 0u);
    EXPECT_EQ(glpWaveOutHdr->lpData, reinterpret_cast<char *>(glpRawDataOutBuffer));
    EXPECT_EQ(woClear(task), 0);
    EXPECT_EQ(scripted::calls(Out, Op::Reset), 1);
    EXPECT_EQ(scripted::calls(Out, Op::Unprepare), 1);
}

// woCheck sets the done flag before it asks for the position, so a refused query still reports the
// finished block and leaves the position at its marker.
TEST_F(ScriptedPlaybackTest, CheckWritesDoneEvenWhenThePositionIsRefused)
{
    int task = 0;
    ASSERT_EQ(woStart(kFrames, 1, left_.data(), right_.data(), &task), 0);
    scripted::refuse(Out, Op::GetPosition, MMSYSERR_NODRIVER);
    int position = -9;
    short done = -9;
    EXPECT_EQ(woCheck(task, &position, &done), WaveErrNoDriver);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(position, -9);
    EXPECT_EQ(woPlay(kFrames, 1, left_.data(), right_.data()), WaveErrNoDriver)
        << "the finished block is replaced, then polling fails at once";
    EXPECT_NE(ghWaveOutHdr, 0) << "the block stays current after a failed poll";
}

TEST_F(ScriptedPlaybackTest, StopAndRestartRefusals)
{
    // Set before the start, so the block stays in play while it is paused and restarted.
    scripted::setPlayCompletes(false);
    int task = 0;
    ASSERT_EQ(woStart(kFrames, 1, left_.data(), right_.data(), &task), 0);
    int position = -4;
    scripted::refuse(Out, Op::Stop, MMSYSERR_NOTSUPPORTED);
    EXPECT_EQ(woStop(task, &position), WaveErrNotSupported);
    EXPECT_EQ(scripted::calls(Out, Op::GetPosition), 0) << "no position query after a refused pause";
    scripted::refuse(Out, Op::Stop, 0);
    scripted::refuse(Out, Op::GetPosition, MMSYSERR_ALLOCATED);
    // This time the pause succeeds and the position query fails. The status is passed on and the
    // position keeps its marker -4.
    EXPECT_EQ(woStop(task, &position), WaveErrAllocated);
    EXPECT_EQ(position, -4);
    scripted::refuse(Out, Op::GetPosition, 0);
    EXPECT_EQ(woStop(task, &position), 0);
    EXPECT_EQ(position, 0);
    scripted::refuse(Out, Op::Start, WAVERR_STILLPLAYING);
    EXPECT_EQ(woRestart(task), WaveErrStillPlaying);
    scripted::refuse(Out, Op::Start, 0);
    EXPECT_EQ(woRestart(task), 0);
    // Stopping and restarting do not change the current block, so the same task can still be
    // cleared.
    EXPECT_EQ(ghWaveOutHdr, task);
    EXPECT_EQ(woClear(task), 0);
}

// woClear resets the device, then unprepares the header, then releases the block. A refusal at
// either of the first two steps ends it there with the block still current, so the same task can
// be cleared again.
TEST_F(ScriptedPlaybackTest, ClearRefusalsKeepTheBlockCurrent)
{
    scripted::setPlayCompletes(false);
    int task = 0;
    ASSERT_EQ(woStart(kFrames, 1, left_.data(), right_.data(), &task), 0);
    scripted::refuse(Out, Op::Reset, MMSYSERR_BADDEVICEID);
    EXPECT_EQ(woClear(task), WaveErrBadDeviceId);
    EXPECT_EQ(ghWaveOutHdr, task);
    // A header may still be in the device's queue after a refused reset, so unpreparing is not
    // tried.
    EXPECT_EQ(scripted::calls(Out, Op::Unprepare), 0);
    scripted::refuse(Out, Op::Reset, 0);
    scripted::refuse(Out, Op::Unprepare, MMSYSERR_INVALHANDLE);
    EXPECT_EQ(woClear(task), WaveErrInvalidHandle);
    EXPECT_EQ(ghWaveOutHdr, task);
    scripted::refuse(Out, Op::Unprepare, 0);
    EXPECT_EQ(woClear(task), 0);
    EXPECT_EQ(ghWaveOutHdr, 0);
}

// When the block is never marked done, woPlay stops waiting, resets the device once and releases
// the block. The start that follows shows that the output was left open and working.
TEST_F(ScriptedPlaybackTest, PlayOnADeviceThatNeverFinishesGivesUpAndReleasesTheBlock)
{
    scripted::setPlayCompletes(false);
    EXPECT_EQ(woPlay(kFrames, 1, left_.data(), right_.data()), WaveErrUnknown);
    EXPECT_EQ(ghWaveOutHdr, 0);
    EXPECT_EQ(scripted::calls(Out, Op::Reset), 1);
    int task = 0;
    scripted::setPlayCompletes(true);
    ASSERT_EQ(woStart(kFrames, 1, left_.data(), right_.data(), &task), 0) << "the output is usable again";
    EXPECT_EQ(woClear(task), 0);
}

TEST_F(ScriptedPlaybackTest, PlayReturnsOnceTheDeviceMarksTheBlockDone)
{
    EXPECT_EQ(woPlay(kFrames, 3, left_.data(), right_.data()), 0);
    EXPECT_EQ(ghWaveOutHdr, 0);
    // Three loops still mean a single queued block.
    EXPECT_EQ(scripted::calls(Out, Op::Queue), 1);
    EXPECT_EQ(scripted::calls(Out, Op::Unprepare), 1);
}

TEST_F(ScriptedPlaybackTest, GenerationFailingAfterTheOpenLeavesWhatStopCleansUp)
{
    // SetUp has opened the output, so it is closed here to make woGenerateWaveform do the opening
    // itself.
    ASSERT_EQ(woClose(), 0);
    scripted::refuse(Out, Op::Queue, MMSYSERR_NOMEM);
    std::vector<double> left(kFrames, 0.5), right(kFrames, -0.5);
    double actual = 0;
    int task = 0;
    EXPECT_EQ(woGenerateWaveform(2, kFrames, 44100.0, 8, -1, &actual, left.data(), right.data(), &task),
              WaveErrNoMemory);
    // The task stays 0 because the start failed, yet the output is open and both channel copies
    // are held, so the caller still has to stop the waveform.
    EXPECT_EQ(task, 0);
    EXPECT_EQ(gbWaveOutOpened, 1);
    EXPECT_NE(ghLeftData, 0);
    EXPECT_NE(ghRightData, 0);
    // Task 0 is reported as bad, but the call closes the output and frees both channel arrays all
    // the same.
    EXPECT_EQ(woStopWaveform(2, task), WaveErrBadTask);
    EXPECT_EQ(gbWaveOutOpened, 0);
    EXPECT_EQ(ghLeftData, 0);
    EXPECT_EQ(ghRightData, 0);
    scripted::refuse(Out, Op::Queue, 0);
    ASSERT_EQ(woGenerateWaveform(2, kFrames, 44100.0, 8, -1, &actual, left.data(), right.data(), &task), 0);
    EXPECT_EQ(woStopWaveform(2, task), 0);
}

// The status of the failed clear is kept and returned after the remaining clean-up has run. Only
// the header outlives the call, since it could not be unprepared.
TEST_F(ScriptedPlaybackTest, StopWaveformReportsAFailedClearButStillCloses)
{
    ASSERT_EQ(woClose(), 0);
    std::vector<double> left(kFrames, 0.5), right(kFrames, -0.5);
    double actual = 0;
    int task = 0;
    ASSERT_EQ(woGenerateWaveform(2, kFrames, 44100.0, 8, -1, &actual, left.data(), right.data(), &task), 0);
    scripted::refuse(Out, Op::Unprepare, MMSYSERR_NOTSUPPORTED);
    EXPECT_EQ(woStopWaveform(2, task), WaveErrNotSupported);
    EXPECT_EQ(gbWaveOutOpened, 0);
    EXPECT_EQ(ghLeftData, 0);
    EXPECT_EQ(ghRightData, 0);
    EXPECT_EQ(ghWaveOutHdr, task) << "the header stays held";
}

}  // namespace
