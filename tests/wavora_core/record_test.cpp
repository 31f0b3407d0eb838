// Block recording on the loopback cable: the one-call recording, the step operations and their checks.
#include "wavora_fixture.h"

#include <algorithm>
#include <functional>
#include <string>

namespace {

// 256 frames of 8-bit stereo: the left byte counts up, the right byte counts down, so every recorded frame
// has left + right == -1 after the 128 offset, and the left channel steps by one from frame to frame.
std::vector<unsigned char> countingStereoPattern()
{
    std::vector<unsigned char> bytes;
    // The bytes go in as left, right. Frame 0 is 0 and 255, which read back as -128 and 127; frame
    // 255 is 255 and 0, which read back as 127 and -128. Both sum to -1.
    for (int i = 0; i < 256; ++i) {
        bytes.push_back((unsigned char)i);
        bytes.push_back((unsigned char)(255 - i));
    }
    return bytes;
}

using BlockRecording = WavoraTest;

TEST_F(BlockRecording, RecordsAWholeBlockAndReleasesIt)
{
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    // The second round shows that releasing the first block leaves the open device able to record
    // another one.
    for (int round = 0; round < 2; ++round) {
        // 999 lies outside the 8-bit range of -128 to 127, so a sample that the recording failed
        // to write is caught by the range checks below.
        std::vector<short> left(2048, 999), right(2048, 999);
        int frames = -1;
        ASSERT_EQ(wiRecord(2048, &frames, left.data(), right.data()), 0) << "round " << round;
        EXPECT_EQ(frames, 2048);
        // 2048 frames of two one-byte samples make 4096 bytes, and the raw block is sized to
        // exactly that.
        EXPECT_EQ(gdwBytesRecorded, 4096u);
        EXPECT_EQ(GlobalSize(ghWaveInRawData), 4096u);
        EXPECT_EQ(ghWaveInHdr, 0) << "no block current afterwards";
        EXPECT_EQ(glpWaveInHdr, nullptr);
        EXPECT_EQ(gbWaveInOpened, 1) << "the device stays open";
        for (int i = 0; i < 2048; ++i) {
            ASSERT_TRUE(left[i] >= -128 && left[i] <= 127) << i;
            ASSERT_TRUE(right[i] >= -128 && right[i] <= 127) << i;
        }
    }
}

TEST_F(BlockRecording, RecordsWhatTheCablePlays)
{
    LoopedPattern pattern(countingStereoPattern(), 2, 44100, 8);
    // The loop must already be sounding when the recording begins. A frame of 8-bit silence would
    // read as 0 and 0, which breaks the sum of -1 checked for each frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    std::vector<short> left(2048), right(2048);
    int frames = 0;
    ASSERT_EQ(wiRecord(2048, &frames, left.data(), right.data()), 0);
    ASSERT_EQ(frames, 2048);
    for (int i = 0; i < 2048; ++i) {
        ASSERT_EQ(left[i] + right[i], -1) << "frame " << i;
        if (i > 0) {
            // The mask carries the count over the wrap. After 127 comes -128, and (-128 + 128) &
            // 0xFF and (127 + 129) & 0xFF are both 0.
            ASSERT_EQ((left[i] + 128) & 0xFF, (left[i - 1] + 129) & 0xFF) << "frame " << i;
        }
    }
    // The raw block keeps the block as the device wrote it.
    EXPECT_EQ(glpRawDataInBuffer[0], (unsigned char)(left[0] + 128));
    // The last byte of the block is the right sample of frame 2047, at index 2047 * 2 + 1 = 4095.
    // Together with byte 0 this pins both ends of the interleaved layout.
    EXPECT_EQ(glpRawDataInBuffer[4095], (unsigned char)(right[2047] + 128));
}

TEST_F(BlockRecording, RecordsSixteenBitMonoFromTheCable)
{
    std::vector<unsigned char> bytes;
    // The eight levels are all different, so a single recorded sample is enough to tell where in
    // the loop the recording began. They include both ends of the 16-bit range and the values
    // around zero.
    const short levels[] = {-32768, -1, 0, 1, 12345, 32767, -20000, 300};
    for (short level : levels) {
        // Samples of 16 bits are stored low byte first: 300 is 0x012C and goes in as 0x2C, 0x01.
        bytes.push_back((unsigned char)(level & 0xFF));
        bytes.push_back((unsigned char)((level >> 8) & 0xFF));
    }
    LoopedPattern pattern(bytes, 1, 22050, 16);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_EQ(wiOpen(1, 22050, 16), 0);
    std::vector<short> left(512);
    // One short is enough here, because a mono recording must not write through the right pointer
    // at all.
    short right = 777;
    int frames = 0;
    ASSERT_EQ(wiRecord(512, &frames, left.data(), &right), 0);
    EXPECT_EQ(frames, 512);
    EXPECT_EQ(gdwBytesRecorded, 1024u);
    EXPECT_EQ(right, 777) << "one channel leaves the right array alone";
    // The recording can begin at any point of the loop, so the first sample gives the offset. If
    // it is none of the levels, std::find returns the end and start is 8, which the next line
    // refuses.
    int start = int(std::find(std::begin(levels), std::end(levels), left[0]) - std::begin(levels));
    ASSERT_LT(start, 8) << "recorded " << left[0];
    // From start the levels repeat every eight frames: with start 3, frame 5 is compared with
    // levels[(3 + 5) % 8], which is levels[0].
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(left[i], levels[(start + i) % 8]) << "frame " << i;
}

TEST_F(BlockRecording, RecordRefusesAClosedInputAndABadFrameCount)
{
    short left[4], right[4];
    // The value -1 is a marker. A refused call must return before it stores a frame count, so it
    // is still there at the end.
    int frames = -1;
    EXPECT_EQ(wiRecord(4, &frames, left, right), WaveErrInputClosed);
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    // With the input open, the frame count itself is what gets refused, and no header is left
    // current by the attempt.
    EXPECT_EQ(wiRecord(0, &frames, left, right), WaveErrBadParam);
    EXPECT_EQ(wiRecord(-10, &frames, left, right), WaveErrBadParam);
    EXPECT_EQ(ghWaveInHdr, 0);
    EXPECT_EQ(frames, -1);
}

TEST_F(BlockRecording, StepOperationsRecordOneBlock)
{
    LoopedPattern pattern(countingStereoPattern(), 2, 44100, 8);
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    int task = 0;
    ASSERT_EQ(wiStart(1024, &task), 0);
    EXPECT_NE(task, 0);
    // The identifier handed to the caller is the global memory handle of the block's header, which
    // is why GlobalSize can be asked about it below.
    EXPECT_EQ(task, ghWaveInHdr);
    // This has to be a fatal check, since the lines below read through the pointer.
    ASSERT_NE(glpWaveInHdr, nullptr);
    EXPECT_GE(GlobalSize(task), sizeof(WAVEHDR));
    EXPECT_EQ(glpWaveInHdr->lpData, reinterpret_cast<char *>(glpRawDataInBuffer));
    // 1024 frames of two one-byte samples give 2048 bytes, the same as the size of the raw block
    // the header points to.
    EXPECT_EQ(glpWaveInHdr->dwBufferLength, 2048u);
    EXPECT_EQ(glpWaveInHdr->dwUser, 0u);
    EXPECT_EQ(GlobalSize(ghWaveInRawData), 2048u);

    int frames = -1;
    ASSERT_TRUE(waitForInputBlock(task, &frames));
    EXPECT_EQ(frames, 1024);
    EXPECT_EQ(gdwBytesRecorded, 2048u);
    std::vector<short> left(1024), right(1024);
    // The marker is set again so that the next check sees the count stored by wiXfer and not the
    // one left by the wait.
    frames = -1;
    ASSERT_EQ(wiXfer(task, &frames, left.data(), right.data()), 0);
    EXPECT_EQ(frames, 1024);
    EXPECT_EQ(left[100] + right[100], -1);
    // The handle is kept to show that wiClear frees the header alone and does not replace the raw
    // block.
    HGLOBAL raw = ghWaveInRawData;
    ASSERT_EQ(wiClear(task), 0);
    EXPECT_EQ(ghWaveInHdr, 0);
    // GlobalSize returns 0 for a handle that has been freed, which is how these tests recognise a
    // released header.
    EXPECT_EQ(GlobalSize(task), 0u) << "the header is released";
    EXPECT_EQ(ghWaveInRawData, raw) << "the raw block stays for saving";
    EXPECT_EQ(gdwBytesRecorded, 2048u);
    EXPECT_EQ(gbWaveInOpened, 1);
    EXPECT_EQ(wiClear(task), WaveErrBadTask) << "the block is gone";
}

// Every operation that names a block, called with an identifier.
const std::pair<const char *, std::function<int(int)>> kTaskOperations[] = {
    {"wiRestart", [](int task) { return wiRestart(task, 100); }},
    {"wiCheck", [](int task) { int f; short d; return wiCheck(task, &f, &d); }},
    {"wiXfer", [](int task) { int f; short l[4096], r[4096]; return wiXfer(task, &f, l, r); }},
    {"wiStop", [](int task) { int f; return wiStop(task, &f); }},
    {"wiClear", [](int task) { return wiClear(task); }},
    {"wiCheckRecord", [](int task) { int f; short d; return wiCheckRecord(task, &f, &d); }},
    {"wiReadRecord", [](int task) { double l[4096], r[4096]; return wiReadRecord(task, 2, 8, 4, l, r); }},
    {"wiStopRecord", [](int task) { return wiStopRecord(task); }},
};

TEST_F(BlockRecording, ClosedInputIsReportedWhateverTheIdentifier)
{
    // The check for a closed input comes before the check of the identifier, so 0, 1 and 12345 all
    // give the same status.
    for (const auto &op : kTaskOperations)
        for (int task : {0, 1, 12345})
            EXPECT_EQ(op.second(task), WaveErrInputClosed) << op.first << " " << task;
}

TEST_F(BlockRecording, WrongIdentifierIsRefusedAndTheBlockGoesOn)
{
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    int task = 0;
    ASSERT_EQ(wiStart(2048, &task), 0);
    // Zero, a neighbour of the real identifier and its negation are tried while the block is still
    // queued. A refused wiStop or wiClear must not touch it, which the full count of 2048 frames
    // below confirms.
    for (const auto &op : kTaskOperations)
        for (int wrong : {0, task + 1, -task})
            EXPECT_EQ(op.second(wrong), WaveErrBadTask) << op.first << " " << wrong;
    EXPECT_EQ(gbWaveInOpened, 1);
    int frames = 0;
    EXPECT_TRUE(waitForInputBlock(task, &frames));
    EXPECT_EQ(frames, 2048);
    EXPECT_EQ(wiClear(task), 0);
}

TEST_F(BlockRecording, IdentifierZeroNamesNoBlockWhenNoneIsCurrent)
{
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    for (const auto &op : kTaskOperations) {
        // These two accept 0 when no block is current, and wiStopRecord would also close the
        // input, so that later operations in the table would report a closed input instead. The
        // std::string makes the comparison one of text, not of pointers.
        if (op.first == std::string("wiClear") || op.first == std::string("wiStopRecord"))
            continue;
        EXPECT_EQ(op.second(0), WaveErrBadTask) << op.first;
    }
    EXPECT_EQ(gbWaveInOpened, 1);
    EXPECT_EQ(ghWaveInHdr, 0);
}

TEST_F(BlockRecording, StartRefusesAClosedInputAndBadFrameCounts)
{
    int task = -1;
    EXPECT_EQ(wiStart(100, &task), WaveErrInputClosed);
    ASSERT_EQ(wiOpen(1, 8000, 8), 0);
    EXPECT_EQ(wiStart(0, &task), WaveErrBadParam);
    EXPECT_EQ(wiStart(-1, &task), WaveErrBadParam);
    EXPECT_EQ(task, -1);
    EXPECT_EQ(ghWaveInHdr, 0);
    // The 100 bytes are what wiOpen allocates for 100 frames of 8-bit mono. A bad frame count is
    // refused before that block is touched.
    EXPECT_EQ(GlobalSize(ghWaveInRawData), 100u) << "the raw block is not resized";
}

TEST_F(BlockRecording, TransferPartwayCopiesTheFramesRecordedSoFar)
{
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    int task = 0;
    // 44100 frames last one second at this rate, so after the 150 milliseconds below the block is
    // only partly filled.
    ASSERT_EQ(wiStart(44100, &task), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    std::vector<short> left(44100, 999), right(44100, 999);
    int frames = -1;
    ASSERT_EQ(wiXfer(task, &frames, left.data(), right.data()), 0);
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 44100);
    // Each frame takes two bytes, so the count returned and the byte total must describe the same
    // moment of the recording.
    EXPECT_EQ(DWORD(frames) * 2, gdwBytesRecorded);
    EXPECT_EQ(left[frames], 999) << "nothing beyond the frames recorded is written";
    EXPECT_EQ(wiClear(task), 0);
    // The byte total outlives the release of the header.
    EXPECT_GT(gdwBytesRecorded, 0u);
}

TEST_F(BlockRecording, StopKeepsTheBlockForARestartIntoTheSameHeader)
{
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    int task = 0;
    // A block of one second cannot be full after 60 milliseconds, so the stop comes while it is
    // still filling.
    ASSERT_EQ(wiStart(44100, &task), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    int frames = -1;
    ASSERT_EQ(wiStop(task, &frames), 0);
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 44100);
    EXPECT_EQ(ghWaveInHdr, task) << "stopping leaves the block current";
    short done = 0;
    ASSERT_EQ(wiCheck(task, &frames, &done), 0);
    EXPECT_EQ(done, 1) << "a stopped block is handed back";

    // The restart reuses the header but resizes the raw block, here from 88200 bytes down to 512 *
    // 2 = 1024.
    ASSERT_EQ(wiRestart(task, 512), 0);
    EXPECT_EQ(ghWaveInHdr, task) << "the same header records the next block";
    EXPECT_EQ(glpWaveInHdr->dwBufferLength, 1024u);
    EXPECT_EQ(GlobalSize(ghWaveInRawData), 1024u);
    ASSERT_TRUE(waitForInputBlock(task, &frames));
    EXPECT_EQ(frames, 512);
    EXPECT_EQ(gdwBytesRecorded, 1024u);
    EXPECT_EQ(wiClear(task), 0);
}

TEST_F(BlockRecording, RestartOfABlockStillFillingIsRefused)
{
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    int task = 0;
    // 4410 frames last 100 milliseconds, so the restart that follows at once meets a block the
    // device is still writing.
    ASSERT_EQ(wiStart(4410, &task), 0);
    HGLOBAL raw = ghWaveInRawData;
    // Had this been accepted, the raw block would have grown to 200000 bytes and might have moved
    // while the device was writing to it. The same handle and the old size of 8820 show that the
    // refusal comes first.
    EXPECT_EQ(wiRestart(task, 100000), WaveErrStillPlaying);
    EXPECT_EQ(ghWaveInRawData, raw);
    EXPECT_EQ(GlobalSize(raw), 8820u) << "the raw block is not resized under the device";
    int frames = 0;
    ASSERT_TRUE(waitForInputBlock(task, &frames));
    EXPECT_EQ(frames, 4410);
    EXPECT_EQ(wiRestart(task, 441), 0) << "a block that is done may be restarted";
    ASSERT_TRUE(waitForInputBlock(task, &frames));
    EXPECT_EQ(frames, 441);
    EXPECT_EQ(wiClear(task), 0);
}

TEST_F(BlockRecording, StartWhileABlockIsCurrentReleasesItFirst)
{
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    int first = 0, second = 0;
    // The first block would take a second to fill, so the second start has to take it back from
    // the device unfinished.
    ASSERT_EQ(wiStart(44100, &first), 0);
    ASSERT_EQ(wiStart(1024, &second), 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(ghWaveInHdr, second);
    EXPECT_EQ(GlobalSize(first), 0u) << "the first header is released";
    int frames = 0;
    short done = 0;
    // The old identifier no longer matches the current header, so it is refused like any other
    // wrong one.
    EXPECT_EQ(wiCheck(first, &frames, &done), WaveErrBadTask);
    ASSERT_TRUE(waitForInputBlock(second, &frames));
    EXPECT_EQ(frames, 1024);
    EXPECT_EQ(wiClear(second), 0);
}

TEST_F(BlockRecording, ClearWithNoBlockCurrentIsHarmless)
{
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    std::vector<short> left(2048), right(2048);
    int frames = 0;
    ASSERT_EQ(wiRecord(2048, &frames, left.data(), right.data()), 0);
    // With no block current the identifier 0 counts as nothing to do and gives success, and doing
    // it twice changes nothing.
    EXPECT_EQ(wiClear(0), 0);
    EXPECT_EQ(wiClear(0), 0);
    EXPECT_EQ(gdwBytesRecorded, 4096u) << "the last block's count survives";
    EXPECT_EQ(gbWaveInOpened, 1);
    EXPECT_EQ(wiRecord(2048, &frames, left.data(), right.data()), 0) << "the device still records";
}

TEST_F(BlockRecording, RecordAfterACloseWithABlockHeldStartsAfresh)
{
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    int task = 0;
    ASSERT_EQ(wiStart(44100, &task), 0);
    // Closing succeeds with a block queued but leaves its header held. The start inside the next
    // wiRecord is what releases it.
    ASSERT_EQ(wiClose(), 0);
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    std::vector<short> left(256), right(256);
    int frames = 0;
    EXPECT_EQ(wiRecord(256, &frames, left.data(), right.data()), 0);
    EXPECT_EQ(frames, 256);
    EXPECT_EQ(ghWaveInHdr, 0);
    EXPECT_EQ(GlobalSize(task), 0u) << "the header left by the close is released";
}

// A block recorded on an earlier open, whose header the close left held; the input is open again with the
// 100-frame raw block of a new open, far smaller than the block the header reports.
class BlockOfAnEarlierOpen : public WavoraTest {
protected:
    void SetUp() override
    {
        WavoraTest::SetUp();
        ASSERT_EQ(wiOpen(2, 44100, 8), 0);
        ASSERT_EQ(wiStart(2048, &task), 0);
        int frames = 0;
        ASSERT_TRUE(waitForInputBlock(task, &frames));
        ASSERT_EQ(wiClose(), 0);
        ASSERT_EQ(wiOpen(2, 44100, 8), 0);
        // A new open allocates 100 frames of two bytes. The header still reports the 4096 bytes of
        // the old block, and the tests below depend on that mismatch.
        ASSERT_EQ(GlobalSize(ghWaveInRawData), 200u);
        ASSERT_EQ(ghWaveInHdr, task);
    }
    // Identifier of the old block, which is still the current one after the reopening.
    int task = 0;
};

TEST_F(BlockOfAnEarlierOpen, TransferCopiesNothingFromTheNewRawBlock)
{
    std::vector<short> left(2048, 999), right(2048, 999);
    int frames = -1;
    // The 4096 bytes the header reports were never written to the new 200-byte block, so the
    // transfer refuses them all and sets the count to 0.
    EXPECT_EQ(wiXfer(task, &frames, left.data(), right.data()), WaveErrNoFrames);
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), 999), 2048) << "nothing is written";
    EXPECT_EQ(std::count(right.begin(), right.end(), 999), 2048);
    EXPECT_EQ(wiClear(task), 0) << "the block can still be released";
}

TEST_F(BlockOfAnEarlierOpen, ReadRecordScalesOnlyZeros)
{
    // The filler 9.0 shows that the arrays are written even though the call fails: all 2048
    // entries become 0.0, where wiXfer leaves its arrays untouched.
    std::vector<double> left(2048, 9.0), right(2048, 9.0);
    EXPECT_EQ(wiReadRecord(task, 2, 8, 2048, left.data(), right.data()), WaveErrNoFrames);
    EXPECT_EQ(std::count(left.begin(), left.end(), 0.0), 2048);
    EXPECT_EQ(std::count(right.begin(), right.end(), 0.0), 2048);
}

TEST_F(BlockRecording, TransferIsBoundedByTheRawBlockWhateverTheHeaderReports)
{
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    int task = 0;
    ASSERT_EQ(wiStart(256, &task), 0);
    int frames = 0;
    ASSERT_TRUE(waitForInputBlock(task, &frames));
    // A count beyond the block, as a faulty device layer might leave it.
    glpWaveInHdr->dwBytesRecorded = 4096;
    // The false count of 4096 bytes would mean 2048 frames. The arrays hold that many, so a copy
    // that trusted the header would show up as overwritten markers and not run past their end.
    std::vector<short> left(2048, 999), right(2048, 999);
    ASSERT_EQ(wiXfer(task, &frames, left.data(), right.data()), 0);
    // The raw block has 512 bytes, and at two bytes a frame that limits the copy to 256 frames.
    EXPECT_EQ(frames, 256);
    EXPECT_EQ(left[256], 999) << "nothing beyond the raw block is copied";
    EXPECT_EQ(wiClear(task), 0);
}

}  // namespace
