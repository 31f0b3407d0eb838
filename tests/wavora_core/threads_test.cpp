// Wavora used from several threads on the loopback cable: a stop or close from one thread ends another's
// wait, which returns a status; calls that would take away the block another thread waits for are refused;
// two readers share the continuous recording's blocks, none lost or taken twice; and stop/start and close
// loops run side by side. Run under ThreadSanitizer in CI.
#include "wavora_fixture.h"
#include "wavora_lock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <string>

namespace {

// Blocks of 4 s at 8000 frames/s: none is done before the test has ended the wait.
constexpr int kSlowRate = 8000;
constexpr int kSlowFrames = 32000;
// A wait whose end only a stop or a close can bring about within the test.
constexpr int kLongWaitMs = 120000;

// Returns once a call of another thread is in progress on the side and may sleep there.
void awaitWaitingCall(WavoraSide side)
{
    // Polls without a time limit, so call it only after starting a call that is sure to wait. The
    // WavoraCall lives in the inner braces and is gone before the sleep, which leaves the other
    // thread free to get on between two looks.
    for (;;) {
        {
            const WavoraCall call;
            if (wavoraCallsWaiting(side) > 0)
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A side's state as a caller sees it: 1 open, 0 closed.
int inputState() { return wiDeviceState(nullptr, 0); }
int outputState() { return woDeviceState(nullptr, 0); }

// A call that waits, run on a thread of its own; the side it waits on is open before it starts.
struct WaitingCall {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    // endingCases also searches it for "Continuous" to decide which endings apply.
    const char *name;
    WavoraSide side;
    // Runs on the test's own thread before the wait starts. It returns nothing because the ASSERT
    // macros need a void function.
    std::function<void()> open;
    // Runs on the second thread and returns the status that the test compares with
    // Ending::waiterGets.
    std::function<int()> wait;
};

void openSlowInput() { ASSERT_EQ(wiOpen(2, kSlowRate, 8), 0); }

// The buffers belong to this call, so the waiting thread shares no memory with the test's thread.
int waitForContinuousBlock()
{
    std::vector<short> left(kSlowFrames), right(kSlowFrames);
    int frames = -1, dropped = -1;
    return wiWaitContinuous(kLongWaitMs, &frames, &dropped, left.data(), right.data());
}

// Serves two cases: with only the input open it records a block of its own, and with a continuous
// recording running it takes its frames from that.
int recordSlowBlock()
{
    std::vector<short> left(kSlowFrames), right(kSlowFrames);
    int frames = -1;
    return wiRecord(kSlowFrames, &frames, left.data(), right.data());
}

// RecordWaveform has an empty open step because wiRecordWaveform opens the input itself, from the
// format it is given.
std::vector<WaitingCall> waitingCalls()
{
    const auto startContinuous = [] {
        openSlowInput();
        ASSERT_EQ(wiStartContinuous(kSlowFrames, 2), 0);
    };
    return {
        {"WaitContinuous", WavoraSide::Input, startContinuous, waitForContinuousBlock},
        {"RecordFromContinuous", WavoraSide::Input, startContinuous, recordSlowBlock},
        {"Record", WavoraSide::Input, openSlowInput, recordSlowBlock},
        {"RecordWaveform", WavoraSide::Input, [] {},
         [] {
             std::vector<double> left(kSlowFrames), right(kSlowFrames);
             double rate = 0;
             int frames = -1;
             return wiRecordWaveform(2, kSlowFrames, kSlowRate, 8, &rate, &frames, left.data(), right.data());
         }},
        {"Play", WavoraSide::Output, [] { ASSERT_EQ(woOpen(2, kSlowRate, 8), 0); },
         [] {
             std::vector<short> left(kSlowFrames, 50), right(kSlowFrames, -50);
             return woPlay(kSlowFrames, 1, left.data(), right.data());
         }},
    };
}

// What another thread does to the side while the call waits, and what the call then returns.
struct Ending {
    const char *name;
    WavoraSide side;
    std::function<int()> end;
    // The status of the interrupted call, not of the ending call.
    int waiterGets;
    bool sideOpenAfter;
};

// Stopping the continuous recording is the one ending that leaves its side open, so the waiter
// gets WaveErrBadTask there and a closed status everywhere else. Setting the volume is listed
// because it closes the output as well.
std::vector<Ending> endings()
{
    return {
        {"StopContinuous", WavoraSide::Input, wiStopContinuous, WaveErrBadTask, true},
        {"Close", WavoraSide::Input, wiClose, WaveErrInputClosed, false},
        {"Reset", WavoraSide::Input, wiInitBlaster, WaveErrInputClosed, false},
        {"StopRecord", WavoraSide::Input, [] { return wiStopRecord(0); }, WaveErrInputClosed, false},
        {"CloseOutput", WavoraSide::Output, woClose, WaveErrOutputClosed, false},
        {"ResetOutput", WavoraSide::Output, woInitBlaster, WaveErrOutputClosed, false},
        {"SetVolume", WavoraSide::Output, [] { return woSetVolume(0.5, 0.5); }, WaveErrOutputClosed, false},
    };
}

struct EndingCase {
    WaitingCall waiting;
    Ending ending;
};

// GoogleTest finds this by its name and uses it to show the parameter in messages instead of raw
// bytes.
void PrintTo(const EndingCase &value, std::ostream *out) { *out << value.waiting.name << "/" << value.ending.name; }

// Pairs each waiting call with the endings that can reach it. The two continuous calls take all
// four input endings, Record and RecordWaveform only Close and Reset, and Play the three output
// endings: 4 + 4 + 2 + 2 + 3 = 15 cases.
std::vector<EndingCase> endingCases()
{
    std::vector<EndingCase> cases;
    for (const WaitingCall &waiting : waitingCalls())
        for (const Ending &ending : endings()) {
            const bool continuous = std::string(waiting.name).find("Continuous") != std::string::npos;
            const bool stopsContinuous = std::string(ending.name) == "StopContinuous";
            // wiStopRecord ends a block of its own identifier; the waiting calls keep theirs inside.
            const bool stopsRecord = std::string(ending.name) == "StopRecord";
            if (waiting.side == ending.side && (continuous || !stopsContinuous) && (!stopsRecord || continuous))
                cases.push_back({waiting, ending});
        }
    return cases;
}

class EndedWait : public WavoraTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndedWait, ReturnsItsStatusAtOnceAndLeavesTheSideUsable)
{
    const EndingCase &c = GetParam();
    c.waiting.open();
    // A failed ASSERT inside open returns only from that function, so the test has to stop itself
    // here.
    if (HasFatalFailure())
        return;
    // The async policy is needed: a deferred call would not run until get(), and awaitWaitingCall
    // would never see it.
    std::future<int> waiter = std::async(std::launch::async, c.waiting.wait);
    awaitWaitingCall(c.waiting.side);
    const int ended = c.ending.end();
    // Either answer will do from the ending call; what matters is what the waiter gets and how the
    // side is left.
    EXPECT_TRUE(ended == 0 || ended == WaveErrBadTask) << ended;
    // A slow block finishing by itself after 4 s would also be ready in time, but with status 0,
    // which the next check catches. If this fails, the future's destructor still blocks until the
    // call returns.
    ASSERT_EQ(waiter.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the wait was not ended";
    EXPECT_EQ(waiter.get(), c.ending.waiterGets);
    const bool open = c.ending.sideOpenAfter;
    EXPECT_EQ(c.waiting.side == WavoraSide::Input ? inputState() : outputState(), open ? 1 : 0);
    // The waiter has returned, so it must no longer be counted as waiting.
    EXPECT_EQ(wavoraCallsWaiting(c.waiting.side), 0);

    // The side works again: a block of its own on the input, a short one played on the output.
    if (c.waiting.side == WavoraSide::Input) {
        // After StopContinuous the input is still open at 8000 frames/s, where the 441 frames take
        // about 55 ms; a reopened input needs 10 ms.
        if (!open) {
            ASSERT_EQ(wiOpen(2, 44100, 8), 0);
        }
        std::vector<short> left(441), right(441);
        int frames = 0;
        // Gives 0 even when no continuous recording is running, and makes sure that wiRecord uses
        // a block of its own.
        EXPECT_EQ(wiStopContinuous(), 0);
        EXPECT_EQ(wiRecord(441, &frames, left.data(), right.data()), 0);
        EXPECT_EQ(frames, 441);
    } else {
        // Each output ending closes the output, so it is opened here without asking.
        ASSERT_EQ(woOpen(2, 44100, 8), 0);
        std::vector<short> left(441), right(441);
        EXPECT_EQ(woPlay(441, 1, left.data(), right.data()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, EndedWait, ::testing::ValuesIn(endingCases()),
                         [](const ::testing::TestParamInfo<EndingCase> &info) {
                             // Joined by an underscore, as in WaitContinuous_Close, because
                             // GoogleTest does not allow the slash that PrintTo uses in a test
                             // name.
                             return std::string(info.param.waiting.name) + "_" + info.param.ending.name;
                         });

using Threads = WavoraTest;

TEST_F(Threads, CallsThatWouldTakeTheWaitedBlockAreRefusedAndChangeNothing)
{
    openSlowInput();
    std::future<int> waiter = std::async(std::launch::async, recordSlowBlock);
    awaitWaitingCall(WavoraSide::Input);
    int task = 0;
    std::vector<short> left(kSlowFrames), right(kSlowFrames);
    int frames = -1;
    double rate = 0;
    std::vector<double> scaled(kSlowFrames);
    EXPECT_EQ(wiStart(2048, &task), WaveErrStillPlaying);
    // A refused start must not hand out an identifier.
    EXPECT_EQ(task, 0);
    EXPECT_EQ(wiRecord(2048, &frames, left.data(), right.data()), WaveErrStillPlaying);
    EXPECT_EQ(wiStartContinuous(2048, 4), WaveErrStillPlaying);
    EXPECT_EQ(wiRecordWaveform(2, 2048, 44100, 8, &rate, &frames, scaled.data(), scaled.data()),
              WaveErrStillPlaying);
    EXPECT_EQ(inputState(), 1) << "the refused wiRecordWaveform left the input open";
    // A zero wait only asks whether the call has returned. The block lasts 4 s, far longer than
    // the refusals above take.
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
        << "the wait goes on";
    // Ends the wait now instead of sitting out the rest of the block.
    EXPECT_EQ(wiClose(), 0);
    EXPECT_EQ(waiter.get(), WaveErrInputClosed);
}

TEST_F(Threads, AWaitingPlayRefusesAnotherBlockButNotItsSamples)
{
    ASSERT_EQ(woOpen(2, kSlowRate, 8), 0);
    std::future<int> player = std::async(std::launch::async, [] {
        std::vector<short> left(kSlowFrames, 50), right(kSlowFrames, -50);
        return woPlay(kSlowFrames, 1, left.data(), right.data());
    });
    awaitWaitingCall(WavoraSide::Output);
    std::vector<short> samples(2048, 7);
    int task = 0;
    EXPECT_EQ(woStart(2048, 1, samples.data(), samples.data(), &task), WaveErrStillPlaying);
    EXPECT_EQ(woPlay(2048, 1, samples.data(), samples.data()), WaveErrStillPlaying);
    // There is no such file and the result pointers are null, so this status shows that the busy
    // block is checked before either of them.
    EXPECT_EQ(wfLoadBuffer("/nonexistent.wav", nullptr, nullptr, nullptr, nullptr), WaveErrStillPlaying);
    EXPECT_EQ(outputState(), 1);
    EXPECT_EQ(woClose(), 0);
    EXPECT_EQ(player.get(), WaveErrOutputClosed);
}

// 16-bit stereo frames counting 0 to 2^20 - 1 (left the low 16 bits, right the high ones): 23.8 s at 44100
// frames/s before the count comes round again.
constexpr int kCounterFrames = 1 << 20;

// Writes each count with its lowest byte first, which is one little-endian 16-bit stereo frame.
// Count 70000 gives the bytes 70 11 01 00 in hex: left 4464, right 1.
std::vector<unsigned char> frameCounter()
{
    std::vector<unsigned char> bytes;
    bytes.reserve(std::size_t(kCounterFrames) * 4);
    for (int i = 0; i < kCounterFrames; ++i)
        for (int shift : {0, 8, 16, 24})
            bytes.push_back((unsigned char)(std::uint32_t(i) >> shift));
    return bytes;
}

// Undoes frameCounter: 4464 + 1 * 65536 = 70000. The casts to unsigned keep a left sample above
// 32767, which arrives as a negative short, from spoiling the high bits.
int countOf(short left, short right) { return int(std::uint16_t(left)) | (int(std::uint16_t(right)) << 16); }

TEST_F(Threads, TwoReadersShareTheContinuousBlocksWithNoneLostOrTakenTwice)
{
    const LoopedPattern counter(frameCounter(), 2, 44100, 16);
    // Lets the pattern get going before the input opens; silence at the start of a block would
    // break the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The same format as the pattern, so that the samples carry the counter's bits unchanged.
    ASSERT_EQ(wiOpen(2, 44100, 16), 0);
    // 40 blocks of 2048 frames are 81920 frames, about 1.9 s, well short of the 23.8 s after which
    // the counter repeats, so each frame's count is unique.
    constexpr int kFrames = 2048, kBlocks = 40;
    ASSERT_EQ(wiStartContinuous(kFrames, 8), 0);

    struct Taken {
        int first, last, frames, dropped;
        // True when each frame in the block counts one more than the frame before it.
        bool counts;
    };
    std::mutex takenMutex;
    std::vector<Taken> taken;
    // Hands out one ticket for each block wanted, so the readers together take exactly kBlocks
    // however the work falls among them.
    std::atomic<int> claimed{0};
    auto reader = [&](bool waits) {
        std::vector<short> left(kFrames), right(kFrames);
        while (claimed.fetch_add(1) < kBlocks) {
            int frames = 0, dropped = 0, status = 0;
            // Status 0 with no frames means that nothing was ready: the reader keeps its ticket
            // and tries again, so no ticket is spent on an empty block.
            do {
                status = waits ? wiWaitContinuous(5000, &frames, &dropped, left.data(), right.data())
                               : wiReadContinuous(&frames, &dropped, left.data(), right.data());
                if (frames == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            } while (status == 0 && frames == 0);
            if (status != 0)
                return status;
            bool counts = true;
            for (int i = 1; i < frames; ++i)
                counts = counts && countOf(left[i], right[i]) == countOf(left[i - 1], right[i - 1]) + 1;
            const std::lock_guard<std::mutex> lock(takenMutex);
            // The loop above ends with status 0 only when frames is above 0, so the first and last
            // samples exist.
            taken.push_back({countOf(left[0], right[0]), countOf(left[frames - 1], right[frames - 1]), frames,
                             dropped, counts});
        }
        return 0;
    };
    std::future<int> first = std::async(std::launch::async, reader, true);
    std::future<int> second = std::async(std::launch::async, reader, true);
    // Two readers sleep in wiWaitContinuous while this third one polls with wiReadContinuous, so
    // both ways of taking blocks compete.
    std::future<int> polling = std::async(std::launch::async, reader, false);
    // All three must be finished before taken is read below, which happens without the mutex.
    EXPECT_EQ(first.get(), 0);
    EXPECT_EQ(second.get(), 0);
    EXPECT_EQ(polling.get(), 0);
    EXPECT_EQ(wiStopContinuous(), 0);

    // Every block whole and in order inside, and together they tile the signal: each starts right after
    // another ends, but for the first.
    ASSERT_EQ(taken.size(), std::size_t(kBlocks));
    // Readers add their blocks in whatever order they reach the mutex, so the order in the signal
    // has to be restored first.
    std::sort(taken.begin(), taken.end(), [](const Taken &a, const Taken &b) { return a.first < b.first; });
    for (std::size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i].frames, kFrames) << i;
        EXPECT_TRUE(taken[i].counts) << i;
        EXPECT_EQ(taken[i].dropped, 0) << i;
        if (i > 0) {
            // A block starting at count 1000 ends at 3047, so the next must start at 3048; a lost
            // block leaves a gap and one taken twice an overlap.
            EXPECT_EQ(taken[i].first, taken[i - 1].last + 1) << "block " << i << " follows block " << i - 1;
        }
    }
}

TEST_F(Threads, StopStartAndCloseLoopsSideBySideEndWithBothSidesClosed)
{
    constexpr int kRounds = 150;
    // Success and the refusals that the threads can cause one another by their timing; any other
    // status fails the test.
    const std::set<int> refusals = {0,
                                    WaveErrInputOpen,
                                    WaveErrOutputOpen,
                                    WaveErrInputClosed,
                                    WaveErrOutputClosed,
                                    WaveErrBadTask,
                                    WaveErrStillPlaying};
    // Written by all three threads. It keeps the last surprising status, so the failure message
    // shows its value.
    std::atomic<int> unexpected{0};
    auto expect = [&](int status) {
        if (!refusals.count(status))
            unexpected = status;
    };
    std::vector<double> wave(2048);
    // Four whole periods of 512 frames each, so the loop joins up without a jump.
    for (int i = 0; i < 2048; ++i)
        wave[i] = 0.5 * std::sin(2 * M_PI * 4 * i / 2048.0);
    auto generator = [&] {
        for (int i = 0; i < kRounds; ++i) {
            double rate = 0;
            int task = 0;
            expect(woGenerateWaveform(2, 2048, 44100, 8, -1, &rate, wave.data(), wave.data(), &task));
            expect(woStopWaveform(2, task));
        }
    };
    // Strikes at both sides without regard to what the other two threads are doing, so their calls
    // meet a closed side at any step.
    auto closer = [&] {
        for (int i = 0; i < kRounds; ++i) {
            expect(woStopWaveform(2, 0));
            expect(woClose());
            expect(wiClose());
            std::this_thread::yield();
        }
    };
    auto recorder = [&] {
        std::vector<short> left(512), right(512);
        for (int i = 0; i < kRounds; ++i) {
            int frames = 0, dropped = 0;
            expect(wiOpen(2, 44100, 8));
            expect(wiStartContinuous(512, 4));
            // A block of 512 frames takes about 12 ms, so 20 ms allows for one without holding up
            // the round for long.
            expect(wiWaitContinuous(20, &frames, &dropped, left.data(), right.data()));
            expect(wiStopContinuous());
            expect(wiRecord(512, &frames, left.data(), right.data()));
        }
    };
    std::future<void> tasks[] = {std::async(std::launch::async, generator), std::async(std::launch::async, closer),
                                 std::async(std::launch::async, recorder)};
    // The lambdas use this function's locals by reference, so every thread must end before those
    // go out of scope.
    for (std::future<void> &task : tasks)
        task.get();
    EXPECT_EQ(unexpected.load(), 0);
    // Which thread finishes last is a matter of chance, and the recorder may leave the input open,
    // so both sides are reset before their state is checked.
    EXPECT_EQ(wiInitBlaster(), 0);
    EXPECT_EQ(woInitBlaster(), 0);
    EXPECT_EQ(inputState(), 0);
    EXPECT_EQ(outputState(), 0);
}

}  // namespace
