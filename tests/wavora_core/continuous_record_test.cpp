// Continuous recording on the loopback cable, hearing a frame counter (every frame played is the next
// count): blocks that follow one another exactly, the dropped-frame count after a stall longer than the
// queue, wiRecord served from it, and the refusals and the stop.
#include "wavora_fixture.h"

#include <algorithm>

namespace {

// The number of values two bytes can hold. At 44100 frames a second the count wraps to 0 after
// about 1.49 s, so the longer tests pass the wrap and must compare counts modulo this.
constexpr int kCounterFrames = 65536;

// 8-bit stereo frames counting 0 to 65535: the left byte is the count's low byte, the right its high byte.
std::vector<unsigned char> frameCounter()
{
    std::vector<unsigned char> bytes;
    for (int i = 0; i < kCounterFrames; ++i) {
        bytes.push_back((unsigned char)(i & 0xFF));
        bytes.push_back((unsigned char)(i >> 8));
    }
    return bytes;
}

// Samples arrive signed, as the recorded byte less 128, so adding 128 restores the byte. Count 300
// is played as bytes 44 and 1, arrives as -84 and -127, and comes back as 44 | (1 << 8) = 300.
int countOf(short left, short right) { return (left + 128) | ((right + 128) << 8); }

// The forward distance from one count to another, across the wrap as well. From 65535 to 0 the
// remainder is -65535, since % keeps the sign; adding 65536 makes it 1.
int countsApart(int from, int to) { return ((to - from) % kCounterFrames + kCounterFrames) % kCounterFrames; }

// One block taken from the recording, with the counts its frames carry.
struct TakenBlock {
    int frames = 0;
    // Starts at -1 so that a count that was not written differs from a real 0.
    int dropped = -1;
    std::vector<short> left, right;
    // 999 is no possible 8-bit sample, so it marks array elements that were not written.
    explicit TakenBlock(int size) : left(size, 999), right(size, 999) {}
    int first() const { return countOf(left[0], right[0]); }
    // Needs at least one frame, as an empty block would index -1; check frames before calling it.
    int last() const { return countOf(left[frames - 1], right[frames - 1]); }
    // Every frame is the next count.
    ::testing::AssertionResult counts() const
    {
        // A block of no frames or one passes without a comparison, so the tests check the frame
        // count separately.
        for (int i = 1; i < frames; ++i)
            if (countsApart(countOf(left[i - 1], right[i - 1]), countOf(left[i], right[i])) != 1)
                return ::testing::AssertionFailure() << "frame " << i << " does not follow frame " << i - 1;
        return ::testing::AssertionSuccess();
    }
};

class ContinuousRecording : public WavoraTest {
protected:
    void SetUp() override
    {
        WavoraTest::SetUp();
        // The counter plays before the input opens and through the whole test, so any break in the
        // recorded counts comes from the recording and not from the signal starting late.
        counter_ = std::make_unique<LoopedPattern>(frameCounter(), 2, 44100, 8);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    }
    void TearDown() override
    {
        // Closes the input first, which also ends a continuous recording that a test left running,
        // and only then stops the signal.
        wiClose();
        counter_.reset();
        WavoraTest::TearDown();
    }
    static TakenBlock take(int frames)
    {
        TakenBlock block(frames);
        // Expectations are used because a fatal assertion cannot leave a function that returns a
        // value. A failed take therefore still returns its block, and callers that index it assert
        // its frame count first.
        EXPECT_EQ(wiWaitContinuous(2000, &block.frames, &block.dropped, block.left.data(), block.right.data()), 0);
        EXPECT_EQ(block.frames, frames) << "the block came within the time-out";
        return block;
    }

private:
    std::unique_ptr<LoopedPattern> counter_;
};

TEST_F(ContinuousRecording, BlocksTakenInTimeFollowOneAnotherFrameByFrame)
{
    ASSERT_EQ(wiStartContinuous(2048, 4), 0);
    EXPECT_EQ(gbWaveInContinuous, 1);
    // The recording may begin at any count, so the first block is checked within itself and serves
    // as the reference for the next.
    TakenBlock previous = take(2048);
    ASSERT_EQ(previous.frames, 2048);
    ASSERT_TRUE(previous.counts());
    // 100 blocks of 2048 are 204800 frames, so the counter wraps about three times on the way. The
    // queue holds four blocks, about 186 ms, which is how late a take may come.
    for (int i = 1; i < 100; ++i) {  // about 4.6 s of signal
        TakenBlock block = take(2048);
        ASSERT_EQ(block.frames, 2048) << "block " << i;
        EXPECT_EQ(block.dropped, 0) << "block " << i;
        ASSERT_TRUE(block.counts()) << "block " << i;
        ASSERT_EQ(countsApart(previous.last(), block.first()), 1) << "block " << i << " follows the one before";
        // 2048 frames of two one-byte channels.
        EXPECT_EQ(gdwBytesRecorded, 4096u);
        // Byte 4094 is the left sample of the last frame, 2047 * 2. The raw block keeps unsigned
        // bytes, hence the 128 added back.
        EXPECT_EQ(glpRawDataInBuffer[4094], (unsigned char)(block.left[2047] + 128)) << "the raw block holds it";
        previous = std::move(block);
    }
    EXPECT_EQ(ghWaveInHdr, 0) << "no single block is current";
}

TEST_F(ContinuousRecording, AStallLongerThanTheQueueDropsTheOldestFramesAndSaysHowMany)
{
    constexpr int kFrames = 1024, kBlocks = 3;  // 70 ms of queue
    ASSERT_EQ(wiStartContinuous(kFrames, kBlocks), 0);
    TakenBlock previous = take(kFrames);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // A recorded frame ends the gap the dropped count says: the counter tells where each block begins.
    int droppedInAll = 0;
    for (int i = 0; i < 6; ++i) {
        TakenBlock block = take(kFrames);
        ASSERT_EQ(block.frames, kFrames);
        ASSERT_TRUE(block.counts());
        // With 2048 frames dropped, the block must begin 2049 counts after the last frame taken.
        // The modulo allows for a gap longer than the counter's range.
        EXPECT_EQ(countsApart(previous.last(), block.first()), (1 + block.dropped) % kCounterFrames) << "block " << i;
        if (i == 0) {
            // The stall filled the queue: the newest block is given, the older ones count as dropped.
            EXPECT_GE(block.dropped, (kBlocks - 1) * kFrames);
        }
        droppedInAll += block.dropped;
        previous = std::move(block);
    }
    // 400 ms are 17640 frames, of which at most the queue and the block taken before were kept.
    EXPECT_GE(droppedInAll, 17640 - (kBlocks + 1) * kFrames);
    // The upper bound leaves 10240 frames, about 232 ms, for a sleep that overruns and for the
    // takes that follow.
    EXPECT_LE(droppedInAll, 17640 + 10 * kFrames);
    TakenBlock next = take(kFrames);
    EXPECT_EQ(next.dropped, 0) << "a caller back in time gets contiguous blocks again";
    EXPECT_EQ(countsApart(previous.last(), next.first()), 1);
}

TEST_F(ContinuousRecording, ReadNeverWaitsAndLeavesTheArraysAloneWhenNoBlockIsReady)
{
    ASSERT_EQ(wiStartContinuous(4410, 2), 0);  // 100 ms blocks
    TakenBlock block(4410);
    block.frames = -1;
    // Called right after the start, when the first 100 ms block cannot be full. That is a success
    // with 0 frames, not an error, so callers must look at the frame count.
    ASSERT_EQ(wiReadContinuous(&block.frames, &block.dropped, block.left.data(), block.right.data()), 0);
    EXPECT_EQ(block.frames, 0);
    EXPECT_EQ(block.dropped, 0);
    EXPECT_EQ(block.left[0], 999);
    EXPECT_EQ(block.right[0], 999);
    // Waiting ends with the block, which a read then finds taken.
    TakenBlock waited = take(4410);
    EXPECT_TRUE(waited.counts());
    block.frames = -1;
    // The dropped count and both arrays may be null here.
    ASSERT_EQ(wiReadContinuous(&block.frames, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(block.frames, 0) << "the next block is still filling";
    // A wait shorter than the block ends empty.
    ASSERT_EQ(wiWaitContinuous(1, &block.frames, &block.dropped, block.left.data(), block.right.data()), 0);
    EXPECT_EQ(block.frames, 0);
    EXPECT_EQ(block.left[0], 999);
}

TEST_F(ContinuousRecording, RecordIsServedFromItInContiguousBlocks)
{
    ASSERT_EQ(wiStartContinuous(2048, 4), 0);
    TakenBlock previous(2048);
    // While the continuous recording runs, wiRecord takes the next block from its queue and starts
    // none of its own, which is why consecutive calls lose no frames between them.
    ASSERT_EQ(wiRecord(2048, &previous.frames, previous.left.data(), previous.right.data()), 0);
    for (int i = 0; i < 20; ++i) {
        TakenBlock block(2048);
        ASSERT_EQ(wiRecord(2048, &block.frames, block.left.data(), block.right.data()), 0);
        ASSERT_EQ(block.frames, 2048);
        ASSERT_TRUE(block.counts());
        ASSERT_EQ(countsApart(previous.last(), block.first()), 1) << "block " << i;
        EXPECT_EQ(gdwBytesRecorded, 4096u);
        EXPECT_EQ(ghWaveInHdr, 0);
        previous = std::move(block);
    }
    int frames = -1;
    short left[1024], right[1024];
    // A size other than the running 2048 is refused before anything is written.
    EXPECT_EQ(wiRecord(1024, &frames, left, right), WaveErrBadParam) << "only whole blocks of the recording";
    EXPECT_EQ(frames, -1);
}

TEST_F(ContinuousRecording, RefusalsLeaveWhatRunsAlone)
{
    int frames = -1, dropped = -1;
    EXPECT_EQ(wiReadContinuous(&frames, &dropped, nullptr, nullptr), WaveErrBadTask) << "not running";
    EXPECT_EQ(wiWaitContinuous(10, &frames, &dropped, nullptr, nullptr), WaveErrBadTask);
    EXPECT_EQ(wiStopContinuous(), 0) << "stopping what does not run is harmless";
    // Frames must be positive, and 0, 1 and 65 blocks are refused, while the start below succeeds
    // with 2.
    const std::pair<int, int> badCounts[] = {{0, 4}, {-5, 4}, {2048, 1}, {2048, 0}, {2048, 65}};
    for (const auto &[blockFrames, blocks] : badCounts)
        EXPECT_EQ(wiStartContinuous(blockFrames, blocks), WaveErrBadParam) << blockFrames << " x " << blocks;
    EXPECT_EQ(gbWaveInContinuous, 0);

    ASSERT_EQ(wiStartContinuous(2048, 2), 0);
    // A second start is refused even with another block count; the first recording must be stopped
    // before its sizes can change.
    EXPECT_EQ(wiStartContinuous(2048, 4), WaveErrStillPlaying);
    int task = -1;
    EXPECT_EQ(wiStart(100, &task), WaveErrStillPlaying) << "a single block would queue behind the ring";
    EXPECT_EQ(task, -1);
    EXPECT_EQ(wiWaitContinuous(-1, &frames, &dropped, nullptr, nullptr), WaveErrBadParam);
    TakenBlock block = take(2048);
    EXPECT_TRUE(block.counts()) << "the recording went on";
    // Clearing identifier 0 succeeds without touching the ring, as the next take shows by
    // reporting nothing dropped.
    EXPECT_EQ(wiClear(0), 0) << "no single block is current";
    EXPECT_EQ(take(2048).dropped, 0);
}

TEST_F(ContinuousRecording, StopAndCloseEndItAndSingleBlocksRecordAgain)
{
    ASSERT_EQ(wiStartContinuous(2048, 3), 0);
    take(2048);
    ASSERT_EQ(wiStopContinuous(), 0);
    EXPECT_EQ(gbWaveInContinuous, 0);
    EXPECT_EQ(gbWaveInOpened, 1) << "the device stays open";
    EXPECT_EQ(gdwBytesRecorded, 4096u) << "the last block taken stays in the raw block";
    int frames = -1;
    EXPECT_EQ(wiReadContinuous(&frames, nullptr, nullptr, nullptr), WaveErrBadTask);
    std::vector<short> left(2048), right(2048);
    // With the continuous recording stopped, wiRecord records a block of its own on the device
    // that is still open.
    ASSERT_EQ(wiRecord(2048, &frames, left.data(), right.data()), 0) << "one block at a time again";
    EXPECT_EQ(frames, 2048);

    ASSERT_EQ(wiStartContinuous(512, 8), 0);
    // Closing needs no stop first: it ends the running recording as well.
    ASSERT_EQ(wiClose(), 0);
    EXPECT_EQ(gbWaveInContinuous, 0);
    // The same read gave WaveErrBadTask while the device was open; a closed input is reported
    // ahead of a recording that is not running. Stopping likewise turns from harmless into an
    // error.
    EXPECT_EQ(wiReadContinuous(&frames, nullptr, nullptr, nullptr), WaveErrInputClosed);
    EXPECT_EQ(wiStartContinuous(512, 8), WaveErrInputClosed);
    EXPECT_EQ(wiStopContinuous(), WaveErrInputClosed);
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    EXPECT_EQ(wiStartContinuous(512, 8), 0) << "a new device starts afresh";
    EXPECT_EQ(take(512).dropped, 0);
    // Initialising again while a recording runs ends it too.
    EXPECT_EQ(wiInitBlaster(), 0);
    EXPECT_EQ(gbWaveInContinuous, 0);
}

}  // namespace
