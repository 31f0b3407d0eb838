// Block playback on the loopback cable: what is started is heard on the input byte for byte; pausing,
// polling, transfers into a playing block, releasing, and the refusals of each operation.
#include "output_fixture.h"

#include <chrono>
#include <thread>

namespace {

// The tests play numbered sample patterns through the output and search the bytes heard on the
// loopback input for exact copies of them. A block normally goes from start through polling to
// clear, and its task identifier is the handle of the one current header, so the global state
// shows which block is current. Recording begins before playback where a whole block must be
// heard, while long loop counts keep a block playing where a test acts on it midway. The refusal
// tests preload output arguments with odd values to show that errors leave them untouched.
constexpr int kFrames = 1024;

// Two channels of distinct 8-bit sample values that never look like silence.
struct StereoBlock {
    // Signed samples as passed to the library, one array per channel; the right array is as long
    // as the left.
    std::vector<short> left, right;
    std::vector<unsigned char> bytes;  // as the device plays them
};

StereoBlock makeBlock(int frames, int seed)
{
    StereoBlock block;
    for (int i = 0; i < frames; ++i) {
        // The left samples repeat after 251 frames and the right after 241, so the pair repeats
        // only after 251 * 241 = 60491 frames, far beyond the blocks used here. With seed 1, frame
        // 0 is -124 and -117, or bytes 4 and 11.
        short l = short((i * 7 + seed) % 251 - 125);
        short r = short((i * 13 + 3 * seed) % 241 - 120);
        // A zero sample would be byte 128, which is also what a silent 8-bit output gives.
        if (l == 0) l = 1;
        if (r == 0) r = -1;
        block.left.push_back(l);
        block.right.push_back(r);
        block.bytes.push_back((unsigned char)(l + 128));
        block.bytes.push_back((unsigned char)(r + 128));
    }
    return block;
}

// Counts copies that do not overlap, comparing at every byte offset because a recording may hold
// any amount of silence first. The needle must not be empty, since a match moves the search on by
// the needle's length.
std::size_t countRuns(const std::vector<unsigned char> &haystack, const std::vector<unsigned char> &needle)
{
    std::size_t count = 0;
    for (std::size_t start = 0; start + needle.size() <= haystack.size();) {
        if (std::equal(needle.begin(), needle.end(), haystack.begin() + std::ptrdiff_t(start))) {
            ++count;
            start += needle.size();
        } else {
            ++start;
        }
    }
    return count;
}

// Opens output and input in the same format, so that played and recorded bytes can be compared
// without any conversion.
class PlaybackTest : public OutputTest {
protected:
    void openBoth()
    {
        ASSERT_EQ(woOpen(2, 44100, 8), 0);
        ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    }
};

TEST_F(PlaybackTest, EveryBlockOperationRefusesAClosedOutput)
{
    short left[4] = {}, right[4] = {};
    // None of these values is a result the calls would give here, so finding them unchanged below
    // shows that the refusals wrote nothing.
    int task = 77, position = 55;
    short done = 3;
    EXPECT_EQ(woStart(4, 1, left, right, &task), WaveErrOutputClosed);
    EXPECT_EQ(task, 77);
    EXPECT_EQ(woXfer(0, 4, left, right), WaveErrOutputClosed);
    EXPECT_EQ(woStop(0, &position), WaveErrOutputClosed);
    EXPECT_EQ(woRestart(0), WaveErrOutputClosed);
    EXPECT_EQ(woCheck(0, &position, &done), WaveErrOutputClosed);
    EXPECT_EQ(woClear(0), WaveErrOutputClosed);
    EXPECT_EQ(woPlay(4, 1, left, right), WaveErrOutputClosed);
    EXPECT_EQ(position, 55);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(ghWaveOutHdr, 0);
}

TEST_F(PlaybackTest, IdentifierZeroWithNoBlockCurrentNamesNothing)
{
    ASSERT_EQ(woOpen(2, 44100, 8), 0);
    short left[4] = {}, right[4] = {};
    int position = 55;
    short done = 3;
    // With no block current the header handle is 0, so comparing identifiers alone would accept 0.
    // These operations must refuse it all the same.
    EXPECT_EQ(woXfer(0, 4, left, right), WaveErrBadTask);
    EXPECT_EQ(woStop(0, &position), WaveErrBadTask);
    EXPECT_EQ(woRestart(0), WaveErrBadTask);
    EXPECT_EQ(woCheck(0, &position, &done), WaveErrBadTask);
    EXPECT_EQ(position, 55);
    EXPECT_EQ(done, 3);
    // Stopping what is not there is harmless: the quit command relies on it.
    EXPECT_EQ(woClear(0), 0);
    // On an open output this succeeds without a header and closes the device, whereas the same
    // call on a closed output returns WaveErrOutputClosed.
    EXPECT_EQ(woStopWaveform(2, 0), 0);
    EXPECT_EQ(gbWaveOutOpened, 0);
}

TEST_F(PlaybackTest, StartedBlockIsHeardOnTheInputByteForByte)
{
    openBoth();
    StereoBlock block = makeBlock(kFrames, 1);
    int task = 0;
    // The recording is four blocks long, about 93 ms against 23 ms of sound, which leaves room for
    // the whole block with silence around it. The start runs only once the input is already taking
    // frames.
    std::vector<unsigned char> heard = recordWhile(4 * kFrames, [&] {
        ASSERT_EQ(woStart(kFrames, 1, block.left.data(), block.right.data(), &task), 0);
    });
    EXPECT_NE(task, 0);
    EXPECT_EQ(task, ghWaveOutHdr);
    EXPECT_EQ(gdwBytesToPlay, DWORD(2 * kFrames));
    EXPECT_EQ(countRuns(heard, block.bytes), 1u);

    // A full recording does not by itself show that the output has marked its block done, so this
    // is awaited before the final position is read.
    waitForOutputDone(task);
    int position = 0;
    short done = 0;
    ASSERT_EQ(woCheck(task, &position, &done), 0);
    EXPECT_EQ(done, 1);
    // The position is counted in frames, not bytes: 1024 here, while gdwBytesToPlay is 2048.
    EXPECT_EQ(position, kFrames);
    ASSERT_EQ(woClear(task), 0);
    EXPECT_EQ(ghWaveOutHdr, 0);
    EXPECT_EQ(glpWaveOutHdr, nullptr);
    // Clearing releases the block but leaves the device open for another start.
    EXPECT_EQ(gbWaveOutOpened, 1);
    EXPECT_EQ(woCheck(task, &position, &done), WaveErrBadTask);
    EXPECT_EQ(woClear(task), WaveErrBadTask);
}

TEST_F(PlaybackTest, WrongTaskIsRefusedWhileABlockPlays)
{
    openBoth();
    StereoBlock block = makeBlock(kFrames, 2);
    int task = 0;
    // A thousand passes of 1024 frames last about 23 seconds, so the block is still playing
    // through all the refusals.
    ASSERT_EQ(woStart(kFrames, 1000, block.left.data(), block.right.data(), &task), 0);
    const int wrong = task + 1;
    int position = -5;
    short done = -5;
    EXPECT_EQ(woCheck(wrong, &position, &done), WaveErrBadTask);
    EXPECT_EQ(woStop(wrong, &position), WaveErrBadTask);
    EXPECT_EQ(woRestart(wrong), WaveErrBadTask);
    EXPECT_EQ(woXfer(wrong, kFrames, block.left.data(), block.right.data()), WaveErrBadTask);
    EXPECT_EQ(woClear(wrong), WaveErrBadTask);
    // Zero is harmless to clear when no block is current, but with one playing it counts as a
    // wrong identifier.
    EXPECT_EQ(woClear(0), WaveErrBadTask);
    EXPECT_EQ(position, -5);
    EXPECT_EQ(done, -5);
    EXPECT_EQ(ghWaveOutHdr, task);
    EXPECT_EQ(woClear(task), 0);
}

TEST_F(PlaybackTest, NullArraysPlayTheRawBlockUnchanged)
{
    openBoth();
    StereoBlock block = makeBlock(kFrames, 3);
    // This pass fills the raw output buffer and releases its header; the bytes stay behind for the
    // start with null arrays.
    ASSERT_EQ(woPlay(kFrames, 1, block.left.data(), block.right.data()), 0);
    int task = 0;
    std::vector<unsigned char> heard =
        recordWhile(4 * kFrames, [&] { ASSERT_EQ(woStart(kFrames, 1, nullptr, nullptr, &task), 0); });
    // The count stays at one although the same bytes were played before, because recording starts
    // only after woPlay has returned and so cannot contain the whole first pass.
    EXPECT_EQ(countRuns(heard, block.bytes), 1u);
    waitForOutputDone(task);
    EXPECT_EQ(woClear(task), 0);
}

TEST_F(PlaybackTest, OneNullChannelKeepsThatChannelsBytes)
{
    openBoth();
    StereoBlock first = makeBlock(kFrames, 4);
    StereoBlock second = makeBlock(kFrames, 5);
    ASSERT_EQ(woPlay(kFrames, 1, first.left.data(), first.right.data()), 0);
    int task = 0;
    ASSERT_EQ(woStart(kFrames, 1, second.left.data(), nullptr, &task), 0);
    // Left samples sit at even offsets and right samples at odd ones. The even bytes must come
    // from the second block, and the odd ones must still be those the first block left there.
    for (int i = 0; i < kFrames; ++i) {
        ASSERT_EQ(glpRawDataOutBuffer[2 * i], second.bytes[2 * i]) << i;
        ASSERT_EQ(glpRawDataOutBuffer[2 * i + 1], first.bytes[2 * i + 1]) << i;
    }
    EXPECT_EQ(woClear(task), 0);
}

TEST_F(PlaybackTest, PlayWithOneLoopReturnsAfterOnePass)
{
    openBoth();
    const int frames = 8 * kFrames;  // 186 ms, long against the cable's step
    StereoBlock block = makeBlock(frames, 6);
    // The recording is twice as long as the pass, so it is still running when woPlay returns and
    // its progress can serve as a clock.
    const int recordTask = startRecording(2 * frames);
    ASSERT_EQ(woPlay(frames, 1, block.left.data(), block.right.data()), 0);
    // The input runs on the same clock: by the time the pass has played it has heard about as long.
    int recordedByThen = 0;
    short done = 0;
    ASSERT_EQ(wiCheck(recordTask, &recordedByThen, &done), 0);
    // An early return from woPlay would show up as too few recorded frames. The least accepted is
    // 8192 - 882 = 7310.
    EXPECT_GE(recordedByThen, frames - kCableStepFrames);
    EXPECT_EQ(ghWaveOutHdr, 0) << "the block is released";
    waitUntil([&] {
        int recorded = 0;
        return wiCheck(recordTask, &recorded, &done) != 0 || done == 1;
    });
    std::vector<unsigned char> heard(glpRawDataInBuffer, glpRawDataInBuffer + gdwBytesRecorded);
    ASSERT_EQ(wiClear(recordTask), 0);
    EXPECT_EQ(countRuns(heard, block.bytes), 1u);
}

TEST_F(PlaybackTest, LoopCountPlaysTheBlockThatManyTimesBackToBack)
{
    openBoth();
    StereoBlock block = makeBlock(kFrames, 7);
    int task = 0;
    // Eight blocks of recording leave room for three passes and for a fourth, should one wrongly
    // follow.
    std::vector<unsigned char> heard = recordWhile(8 * kFrames, [&] {
        ASSERT_EQ(woStart(kFrames, 3, block.left.data(), block.right.data(), &task), 0);
    });
    std::vector<unsigned char> thrice;
    for (int i = 0; i < 3; ++i)
        thrice.insert(thrice.end(), block.bytes.begin(), block.bytes.end());
    // Finding all three copies as one run of 6144 bytes rules out gaps between passes; the count
    // after it rules out an extra pass.
    EXPECT_TRUE(containsRun(heard, thrice));
    EXPECT_EQ(countRuns(heard, block.bytes), 3u);
    waitForOutputDone(task);
    int position = 0;
    short done = 0;
    ASSERT_EQ(woCheck(task, &position, &done), 0);
    // The position goes on across loops instead of starting again with each pass: 3 * 1024 = 3072.
    EXPECT_EQ(position, 3 * kFrames);
    EXPECT_EQ(woClear(task), 0);
}

TEST_F(PlaybackTest, StopHoldsThePositionAndRestartGoesOn)
{
    openBoth();
    StereoBlock block = makeBlock(kFrames, 8);
    int task = 0;
    ASSERT_EQ(woStart(kFrames, 1000, block.left.data(), block.right.data(), &task), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    int stopped = -1;
    ASSERT_EQ(woStop(task, &stopped), 0);
    EXPECT_GT(stopped, 0);
    // A running output would move on by about 2646 frames in this time, so an unchanged position
    // shows that it is really held.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    int position = -1;
    short done = 5;
    ASSERT_EQ(woCheck(task, &position, &done), 0);
    EXPECT_EQ(position, stopped);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(ghWaveOutHdr, task) << "a paused block stays current";

    // Recorded after the wait, when the input, which trails the output slightly, has nothing of
    // the block left to hear.
    std::vector<unsigned char> paused = recordRaw(kFrames);
    EXPECT_EQ(paused, std::vector<unsigned char>(2 * kFrames, 128)) << "a paused output is silent";

    ASSERT_EQ(woRestart(task), 0);
    // An error from woCheck also ends the wait, so a failure is reported by the check below and
    // not after the full timeout.
    waitUntil([&] { return woCheck(task, &position, &done) != 0 || position > stopped; });
    EXPECT_GT(position, stopped);
    EXPECT_EQ(woClear(task), 0);
}

TEST_F(PlaybackTest, XferChangesTheBlockWhileItPlays)
{
    openBoth();
    StereoBlock first = makeBlock(kFrames, 9);
    StereoBlock second = makeBlock(kFrames, 10);
    int task = 0;
    // The large loop count keeps the block playing during the transfer and both recordings.
    ASSERT_EQ(woStart(kFrames, 100000, first.left.data(), first.right.data(), &task), 0);
    ASSERT_EQ(woXfer(task, kFrames, second.left.data(), second.right.data()), 0);
    EXPECT_EQ(gdwBytesToPlay, DWORD(2 * kFrames));
    // This recording may mix old and new samples, so it is thrown away and only the next one is
    // compared.
    recordRaw(kFrames);  // lets the pass that was playing end
    std::vector<unsigned char> heard = recordRaw(kFrames);
    EXPECT_TRUE(isRotationOf(heard, second.bytes, 2));
    EXPECT_EQ(ghWaveOutHdr, task);
    EXPECT_EQ(woClear(task), 0);
}

TEST_F(PlaybackTest, XferLargerThanTheBlockIsRefusedAndWritesNothing)
{
    openBoth();
    StereoBlock block = makeBlock(kFrames, 11);
    StereoBlock larger = makeBlock(kFrames + 1, 12);
    int task = 0;
    ASSERT_EQ(woStart(kFrames, 100000, block.left.data(), block.right.data(), &task), 0);
    // The size is checked before anything is written: one frame too many leaves all 2048 bytes and
    // the byte count as they were.
    EXPECT_EQ(woXfer(task, kFrames + 1, larger.left.data(), larger.right.data()), WaveErrBadParam);
    EXPECT_EQ(woXfer(task, -1, larger.left.data(), larger.right.data()), WaveErrBadParam);
    EXPECT_EQ(std::vector<unsigned char>(glpRawDataOutBuffer, glpRawDataOutBuffer + 2 * kFrames), block.bytes);
    EXPECT_EQ(gdwBytesToPlay, DWORD(2 * kFrames));
    // Zero frames get an error of their own, unlike negative or oversized counts.
    EXPECT_EQ(woXfer(task, 0, larger.left.data(), larger.right.data()), WaveErrNoFramesOut);
    // A shorter transfer rewrites the first frames only.
    ASSERT_EQ(woXfer(task, 2, larger.left.data(), larger.right.data()), 0);
    // Two stereo frames cover bytes 0 to 3. Byte 4 is the left sample of frame 2: 28 in the
    // playing block and 29 in the larger one, so an overrun would be noticed.
    EXPECT_EQ(glpRawDataOutBuffer[0], larger.bytes[0]);
    EXPECT_EQ(glpRawDataOutBuffer[3], larger.bytes[3]);
    EXPECT_EQ(glpRawDataOutBuffer[4], block.bytes[4]);
    // The byte count follows the last transfer, 2 frames of 2 bytes, even though the playing block
    // is longer.
    EXPECT_EQ(gdwBytesToPlay, 4u);
    EXPECT_EQ(woClear(task), 0);
}

TEST_F(PlaybackTest, StartWhileABlockPlaysIsRefusedAndTheBlockPlaysOn)
{
    openBoth();
    StereoBlock playing = makeBlock(kFrames, 13);
    StereoBlock other = makeBlock(2 * kFrames, 14);
    int task = 0;
    ASSERT_EQ(woStart(kFrames, 100000, playing.left.data(), playing.right.data(), &task), 0);
    int second = 0;
    EXPECT_EQ(woStart(2 * kFrames, 1, other.left.data(), other.right.data(), &second), WaveErrStillPlaying);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(ghWaveOutHdr, task);
    // woPlay meets the same refusal as woStart, so it does not wait for the current block to end.
    EXPECT_EQ(woPlay(2 * kFrames, 1, other.left.data(), other.right.data()), WaveErrStillPlaying);
    EXPECT_TRUE(isRotationOf(recordRaw(kFrames), playing.bytes, 2));
    EXPECT_EQ(woClear(task), 0);
}

TEST_F(PlaybackTest, StartAfterTheBlockEndedReleasesItsHeader)
{
    openBoth();
    StereoBlock block = makeBlock(kFrames, 15);
    int first = 0;
    ASSERT_EQ(woStart(kFrames, 1, block.left.data(), block.right.data(), &first), 0);
    // The block has to be done first, because a start during playback is refused with
    // WaveErrStillPlaying.
    waitForOutputDone(first);
    int second = 0;
    ASSERT_EQ(woStart(kFrames, 1, block.left.data(), block.right.data(), &second), 0);
    EXPECT_NE(second, 0);
    EXPECT_EQ(GlobalSize(first), 0u) << "the finished header is released";
    // The old identifier is refused with null result pointers as well.
    EXPECT_EQ(woCheck(first, nullptr, nullptr), WaveErrBadTask);
    waitForOutputDone(second);
    EXPECT_EQ(woClear(second), 0);
}

TEST_F(PlaybackTest, HeaderHeldAcrossACloseIsReleasedByTheNextStart)
{
    openBoth();
    StereoBlock block = makeBlock(kFrames, 16);
    int task = 0;
    ASSERT_EQ(woStart(kFrames, 100000, block.left.data(), block.right.data(), &task), 0);
    // Closing in the middle of playback succeeds, but the header stays current and its identifier
    // outlives the device it was played on.
    ASSERT_EQ(woClose(), 0);
    EXPECT_EQ(ghWaveOutHdr, task) << "closing keeps the header";
    ASSERT_EQ(woOpen(2, 44100, 8), 0);
    int next = 0;
    ASSERT_EQ(woStart(kFrames, 1, block.left.data(), block.right.data(), &next), 0);
    EXPECT_EQ(GlobalSize(task), 0u);
    waitForOutputDone(next);
    EXPECT_EQ(woClear(next), 0);
}

TEST_F(PlaybackTest, FailedConversionLeavesAnUnpreparedHeaderThatTheNextStartReplaces)
{
    openBoth();
    int task = 123;
    // The header is made before the samples are converted, so a count of zero fails with a header
    // already current. The caller's task is not written.
    EXPECT_EQ(woStart(0, 1, nullptr, nullptr, &task), WaveErrNoFramesOut);
    EXPECT_EQ(task, 123);
    const HGLOBAL stranded = ghWaveOutHdr;
    EXPECT_NE(stranded, 0);
    // Without the prepared flag the header is not in the device's hands, so the next start may
    // replace it instead of reporting a block still playing.
    EXPECT_EQ(waveHdrFlags(glpWaveOutHdr) & WHDR_PREPARED, 0u);
    StereoBlock block = makeBlock(kFrames, 17);
    ASSERT_EQ(woPlay(kFrames, 1, block.left.data(), block.right.data()), 0);
    EXPECT_EQ(GlobalSize(stranded), 0u);
    EXPECT_EQ(ghWaveOutHdr, 0);
}

TEST_F(PlaybackTest, NegativeFramesFailAsAnAllocationAndChangeNothing)
{
    openBoth();
    const HGLOBAL raw = ghWaveOutRawData;
    const std::size_t rawSize = GlobalSize(raw);
    // Unlike a count of zero, a negative count fails before any header becomes current, and the
    // raw buffer keeps its size.
    EXPECT_EQ(woStart(-1, 1, nullptr, nullptr, nullptr), WaveErrNoMemory);
    EXPECT_EQ(woPlay(-100, 1, nullptr, nullptr), WaveErrNoMemory);
    EXPECT_EQ(ghWaveOutHdr, 0);
    EXPECT_EQ(GlobalSize(ghWaveOutRawData), rawSize);
    EXPECT_EQ(gdwBytesToPlay, 0u);
}

TEST_F(PlaybackTest, SixteenBitMonoBlockIsHeardLittleEndian)
{
    ASSERT_EQ(woOpen(1, 22050, 16), 0);
    ASSERT_EQ(wiOpen(1, 22050, 16), 0);
    std::vector<short> samples;
    std::vector<unsigned char> bytes;
    for (int i = 0; i < kFrames; ++i) {
        // The samples rise from -31000 to 31403, so they fit a short and no value occurs twice.
        // The first is 0x86E8, sent as E8 then 86.
        short s = short(i * 61 - 31000);
        samples.push_back(s);
        bytes.push_back((unsigned char)(std::uint16_t(s) & 0xFF));
        bytes.push_back((unsigned char)(std::uint16_t(s) >> 8));
    }
    int task = 0;
    std::vector<unsigned char> heard =
        recordWhile(4 * kFrames, [&] { ASSERT_EQ(woStart(kFrames, 1, samples.data(), nullptr, &task), 0); });
    EXPECT_EQ(countRuns(heard, bytes), 1u);
    waitForOutputDone(task);
    EXPECT_EQ(woClear(task), 0);
}

}  // namespace
