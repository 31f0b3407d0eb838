// Wavora over a device that stops for good (the scripted backend's failDevice): each side's state and its
// reason, the operations that then fail at once instead of waiting or reporting nothing, and a new open.
#include "scripted_backend.h"
#include "wavora_fixture.h"

#include <chrono>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr WaveDirection In = WaveDirection::In;
constexpr WaveDirection Out = WaveDirection::Out;
constexpr int kFrames = 2048;

// Swaps the scripted backend in around the base fixture: it is installed before the base SetUp and
// removed after the base TearDown, so the resets at both ends run against the scripted device too.
class DeviceStop : public WavoraTest {
protected:
    void SetUp() override
    {
        scripted::install();
        WavoraTest::SetUp();
    }
    void TearDown() override
    {
        // Must come before the base TearDown, whose reset still calls into the device; remove()
        // follows last, once both sides are closed.
        scripted::install();
        WavoraTest::TearDown();
        scripted::remove();
    }
    // One block per channel, exactly kFrames long, so no call may be given a larger frame count
    // with these buffers.
    short left_[kFrames] = {};
    short right_[kFrames] = {};
};

std::string inputState(int *state)
{
    // Preset so that the empty string the tests expect proves the call wrote a terminator; a
    // buffer left alone would come back as "untouched".
    char reason[WAVORA_ERROR_TEXT_SIZE] = "untouched";
    *state = wiDeviceState(reason, sizeof reason);
    return reason;
}
std::string outputState(int *state)
{
    char reason[WAVORA_ERROR_TEXT_SIZE] = "untouched";
    *state = woDeviceState(reason, sizeof reason);
    return reason;
}

TEST_F(DeviceStop, StateFollowsEachSideFromClosedToWorkingToStoppedAndBack)
{
    int state = -1;
    EXPECT_EQ(inputState(&state), "");
    EXPECT_EQ(state, 0);
    EXPECT_EQ(outputState(&state), "");
    EXPECT_EQ(state, 0);
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    ASSERT_EQ(woOpen(2, 44100, 8), 0);
    EXPECT_EQ(inputState(&state), "");
    EXPECT_EQ(state, 1);

    ASSERT_TRUE(scripted::failDevice(In, "stopped (Input/output error)"));
    // The reason is the device's name, a colon and the text given to failDevice. The state is then
    // the error code itself instead of 0 or 1.
    EXPECT_EQ(inputState(&state), "loopback: stopped (Input/output error)");
    EXPECT_EQ(state, WaveErrDeviceStopped);
    EXPECT_EQ(outputState(&state), "") << "the other side works on";
    EXPECT_EQ(state, 1);
    EXPECT_STREQ(wvStatusText(WaveErrDeviceStopped), "device stopped");

    // Closing clears both the state and the reason, even though the device had stopped.
    ASSERT_EQ(wiClose(), 0);
    EXPECT_EQ(inputState(&state), "");
    EXPECT_EQ(state, 0);
    ASSERT_EQ(wiOpen(2, 44100, 8), 0) << "the device is tried again";
    EXPECT_EQ(inputState(&state), "");
    EXPECT_EQ(state, 1);
    int frames = 0;
    // A full block, not just a successful open, shows that the reopened input really records.
    EXPECT_EQ(wiRecord(kFrames, &frames, left_, right_), 0);
    EXPECT_EQ(frames, kFrames);
}

TEST_F(DeviceStop, ReasonBufferRules)
{
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    ASSERT_TRUE(scripted::failDevice(In, "stopped (No such device)"));
    EXPECT_EQ(wiDeviceState(nullptr, 0), WaveErrDeviceStopped) << "the state alone";
    // A null buffer is accepted only with size 0; a null buffer with a size, or a negative size,
    // is refused before anything is written.
    EXPECT_EQ(wiDeviceState(nullptr, 8), WaveErrBadParam);
    // Eight characters and a terminator: "loopback: stopped (No such device)" is cut to "loopback"
    // and still ends in a null.
    char small[9] = "xxxxxxxx";
    EXPECT_EQ(wiDeviceState(small, -1), WaveErrBadParam);
    EXPECT_STREQ(small, "xxxxxxxx");
    EXPECT_EQ(wiDeviceState(small, 0), WaveErrDeviceStopped);
    EXPECT_STREQ(small, "xxxxxxxx") << "size 0 writes nothing";
    EXPECT_EQ(wiDeviceState(small, sizeof small), WaveErrDeviceStopped);
    EXPECT_STREQ(small, "loopback");
    // The output was never opened, so its state is 0, yet a bad buffer is refused there just the
    // same.
    EXPECT_EQ(woDeviceState(nullptr, 0), 0);
    EXPECT_EQ(woDeviceState(nullptr, 1), WaveErrBadParam);
}

// A caller waiting on the continuous recording is told, at once and every time, rather than getting empty
// blocks with status 0 as fast as it asks.
TEST_F(DeviceStop, ContinuousWaitFailsAtOnceInsteadOfReturningEmptyBlocks)
{
    // No block ever completes, so a wait could end only by its timeout or by the failure.
    scripted::setRecordCompletes(false);
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    ASSERT_EQ(wiStartContinuous(kFrames, 4), 0);
    ASSERT_TRUE(scripted::failDevice(In, "stopped (Input/output error)"));

    constexpr int kTimeoutMs = 3000;
    // Repeated because the failure must stay: the first call that reports it must not use it up
    // for the next.
    for (int call = 0; call < 3; ++call) {
        // Started at -1 so that the zeros checked below must have been written by the failing
        // call.
        int frames = -1, dropped = -1;
        const auto start = Clock::now();
        EXPECT_EQ(wiWaitContinuous(kTimeoutMs, &frames, &dropped, left_, right_), WaveErrDeviceStopped);
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kTimeoutMs)) << "returned before its timeout";
        EXPECT_EQ(frames, 0);
        EXPECT_EQ(dropped, 0);
        EXPECT_EQ(wiReadContinuous(&frames, &dropped, left_, right_), WaveErrDeviceStopped);
    }
    EXPECT_EQ(wiRecord(kFrames, nullptr, left_, right_), WaveErrDeviceStopped);
    EXPECT_EQ(wiStopContinuous(), 0) << "stopping still works";
    // Stopping the recording does not bring the device back: new recordings are refused until the
    // input is closed and opened again.
    EXPECT_EQ(wiStartContinuous(kFrames, 4), WaveErrDeviceStopped);
    EXPECT_EQ(wiStart(kFrames, nullptr), WaveErrDeviceStopped);
    EXPECT_EQ(wiClose(), 0);
    EXPECT_EQ(ghWaveInDevice, nullptr);
}

TEST_F(DeviceStop, AWaitInProgressEndsWhenTheDeviceStops)
{
    scripted::setRecordCompletes(false);
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    ASSERT_EQ(wiStartContinuous(kFrames, 4), 0);
    constexpr int kTimeoutMs = 20000;
    // The delay lets the main thread enter its wait first. Nothing between here and the join may
    // return early, because destroying a joinable thread ends the process.
    std::thread failing([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        scripted::failDevice(In, "stopped (No such device)");
    });
    int frames = -1;
    const auto start = Clock::now();
    const int status = wiWaitContinuous(kTimeoutMs, &frames, nullptr, left_, right_);
    // Taken before the join, so that only the wait itself is measured.
    const auto waited = Clock::now() - start;
    failing.join();
    EXPECT_EQ(status, WaveErrDeviceStopped);
    EXPECT_EQ(frames, 0);
    EXPECT_LT(waited, std::chrono::milliseconds(kTimeoutMs)) << "woken by the failure, not by the timeout";
}

TEST_F(DeviceStop, BlockAndBackgroundRecordingFailAtOnce)
{
    scripted::setRecordCompletes(false);
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    int task = 0;
    ASSERT_EQ(wiStart(kFrames, &task), 0);
    ASSERT_TRUE(scripted::failDevice(In, "stopped (Input/output error)"));
    short done = 0;
    int frames = -1;
    // The check fails but still fills in its results: the block counts as done, with no frames
    // recorded.
    EXPECT_EQ(wiCheck(task, &frames, &done), WaveErrDeviceStopped);
    EXPECT_EQ(done, 1) << "the block was handed back";
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(wiRestart(task, kFrames), WaveErrDeviceStopped);
    EXPECT_EQ(wiClear(task), 0) << "releasing still works";
    const auto start = Clock::now();
    EXPECT_EQ(wiRecord(kFrames, &frames, left_, right_), WaveErrDeviceStopped);
    EXPECT_LT(Clock::now() - start, wavoraInputPatience(kFrames)) << "no wait for a block that cannot come";
    double rate = 0, scaled[kFrames];
    EXPECT_EQ(wiStartRecord(2, kFrames, 44100, 8, &rate, &task), WaveErrDeviceStopped);
    // A failed wiStartRecord leaves the input open, unlike the one-call wiRecordWaveform below,
    // which closes it.
    EXPECT_EQ(gbWaveInOpened, 1);
    EXPECT_EQ(wiRecordWaveform(2, kFrames, 44100, 8, &rate, &frames, scaled, scaled), WaveErrDeviceStopped);
    EXPECT_EQ(gbWaveInOpened, 0) << "a failed one-call recording closes the input";
}

TEST_F(DeviceStop, GenerationIsToldAndKeepsAValidPosition)
{
    // Keeps the block playing, so that done is 0 before the failure and turns to 1 only because of
    // it.
    scripted::setPlayCompletes(false);
    static double wave[kFrames] = {};
    double rate = 0;
    int task = 0;
    ASSERT_EQ(woGenerateWaveform(2, kFrames, 44100, 8, -1, &rate, wave, wave, &task), 0);
    int position = -1;
    short done = 1;
    ASSERT_EQ(woCheck(task, &position, &done), 0);
    EXPECT_EQ(done, 0);
    const int before = position;

    ASSERT_TRUE(scripted::failDevice(Out, "stopped (No such device)"));
    EXPECT_EQ(woCheck(task, &position, &done), WaveErrDeviceStopped);
    EXPECT_EQ(done, 1);
    // The block loops endlessly in practice, so counting it as played through would make the
    // position leap; it must stay where it was before the stop.
    EXPECT_EQ(position, before) << "the loops never played are not counted";
    EXPECT_EQ(woXfer(task, kFrames, left_, right_), WaveErrDeviceStopped);
    EXPECT_EQ(woRestart(task), WaveErrDeviceStopped);
    EXPECT_EQ(woGenerateWaveform(2, kFrames, 44100, 8, -1, &rate, wave, wave, &task), WaveErrDeviceStopped)
        << "told, not 'output device already open'";
    EXPECT_EQ(woPlay(kFrames, 1, left_, right_), WaveErrDeviceStopped);
    // Stopping succeeds on a stopped device and closes the output, which is what lets the next
    // generation open it afresh.
    EXPECT_EQ(woStopWaveform(2, task), 0);
    EXPECT_EQ(woDeviceState(nullptr, 0), 0);
    EXPECT_EQ(woGenerateWaveform(2, kFrames, 44100, 8, -1, &rate, wave, wave, &task), 0) << "tried again";
    EXPECT_EQ(woDeviceState(nullptr, 0), 1);
    EXPECT_EQ(woStopWaveform(2, task), 0);
}

// The scripted device plays a block through at once, its loops counted: a block looped 4294967295 times
// reaches a frame count beyond an int, which woCheck must not report as a negative position.
TEST_F(DeviceStop, APositionBeyondAnIntIsNeverNegative)
{
    static double wave[kFrames] = {};
    double rate = 0;
    int task = 0;
    // The loop count -1 becomes 4294967295, and times 2048 frames that is 8796093020160, far above
    // the largest int, 2147483647.
    ASSERT_EQ(woGenerateWaveform(2, kFrames, 44100, 8, -1, &rate, wave, wave, &task), 0);
    int position = -1;
    short done = 0;
    ASSERT_EQ(woCheck(task, &position, &done), 0);
    EXPECT_EQ(done, 1);
    EXPECT_GE(position, 0);
    EXPECT_EQ(woStopWaveform(2, task), 0);
}

}  // namespace
