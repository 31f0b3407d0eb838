// System sounds through the sound player, heard on the loopback input: synchronous and asynchronous play,
// looping, stopping, refusing to interrupt, missing files, and a sound mixed beside a running block.
#include "output_fixture.h"

namespace {

constexpr int kSoundFrames = 2205;  // 50 ms at 44100 frames per second

// Each test gets an open 8-bit stereo input at 44100 and a WAV file of the same format, so a
// played sound can be looked for byte for byte in what the input recorded.
class SoundTest : public OutputTest {
protected:
    void SetUp() override
    {
        OutputTest::SetUp();
        // Left runs from 140 to 189 and right from 100 down to 61. Neither reaches 128, the
        // silence level, so silence cannot pass for part of the sound.
        for (int i = 0; i < kSoundFrames; ++i) {
            bytes_.push_back((unsigned char)(140 + i % 50));
            bytes_.push_back((unsigned char)(100 - i % 40));
        }
        path_ = tempPath("sound.wav");
        writePcmWav(path_, 2, 44100, 8, bytes_);
        ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    }

    // Counts whole, non-overlapping copies of the sound. A mismatch moves on by one two-byte
    // frame, which keeps left compared with left; a match skips the whole copy. A pass cut off at
    // either end is not counted.
    std::size_t occurrences(const std::vector<unsigned char> &heard) const
    {
        std::size_t count = 0;
        for (std::size_t start = 0; start + bytes_.size() <= heard.size();) {
            if (std::equal(bytes_.begin(), bytes_.end(), heard.begin() + std::ptrdiff_t(start))) {
                ++count;
                start += bytes_.size();
            } else {
                start += 2;
            }
        }
        return count;
    }

    std::vector<unsigned char> bytes_;
    std::string path_;
};

TEST_F(SoundTest, SynchronousPlayReturnsWhenTheSoundHasEnded)
{
    // The recording has to run before the blocking call, or the sound would be over before
    // anything listened. 8820 frames are 200 ms, four times the sound's length.
    const int task = startRecording(4 * kSoundFrames);
    EXPECT_EQ(mmPlaySound(path_.c_str(), 0), 0);
    int recordedByThen = 0;
    short done = 0;
    ASSERT_EQ(wiCheck(task, &recordedByThen, &done), 0);
    EXPECT_GE(recordedByThen, kSoundFrames - kCableStepFrames) << "returned before the sound could have played";
    // A failing wiCheck ends the wait too, so an error cannot keep the test waiting for a done
    // flag.
    waitUntil([&] {
        int recorded = 0;
        return wiCheck(task, &recorded, &done) != 0 || done == 1;
    });
    std::vector<unsigned char> heard(glpRawDataInBuffer, glpRawDataInBuffer + gdwBytesRecorded);
    ASSERT_EQ(wiClear(task), 0);
    EXPECT_EQ(occurrences(heard), 1u);
}

TEST_F(SoundTest, AsynchronousPlayIsHeardOnce)
{
    std::vector<unsigned char> heard =
        recordWhile(4 * kSoundFrames, [&] { EXPECT_EQ(mmPlaySound(path_.c_str(), 1), 0); });
    EXPECT_EQ(occurrences(heard), 1u);
}

TEST_F(SoundTest, LoopRepeatsUntilStopped)
{
    // Loop, no default sound, do not interrupt: flags 0x1B, whatever "asynchronous" says.
    ASSERT_EQ(mmPlaySoundEx(path_.c_str(), 0, 1, 0, 0), 0);
    // Recording begins at an arbitrary point of the loop. Five lengths played back to back would
    // hold at least four whole passes, so asking for three leaves some slack.
    std::vector<unsigned char> heard = recordRaw(5 * kSoundFrames);
    EXPECT_GE(occurrences(heard), 3u);
    EXPECT_NE(mmStopSound(), 0);
    recordRaw(1024);  // whatever was under way when the stop came
    EXPECT_EQ(recordRaw(2 * kSoundFrames), std::vector<unsigned char>(4 * kSoundFrames, 128));
}

TEST_F(SoundTest, NoStopRefusesToInterruptAPlayingSound)
{
    ASSERT_EQ(mmPlaySoundEx(path_.c_str(), 1, 1, 1, 1), 0);
    // The last argument is the permission to interrupt. Both refused calls pass 0 there, one
    // asynchronous and one looping, and the first loop has to survive them.
    EXPECT_EQ(mmPlaySoundEx(path_.c_str(), 1, 0, 1, 0), WaveErrSoundFailed) << "SND_NOSTOP while one plays";
    EXPECT_EQ(mmPlaySoundEx(path_.c_str(), 0, 1, 0, 0), WaveErrSoundFailed);
    // Interrupting is allowed without SND_NOSTOP: the looping sound gives way to one pass.
    ASSERT_EQ(mmPlaySoundEx(path_.c_str(), 1, 0, 1, 1), 0);
    // Two lengths give the single pass time to end. Had the loop survived, the next recording
    // would not be pure silence.
    recordRaw(2 * kSoundFrames);
    EXPECT_EQ(recordRaw(2 * kSoundFrames), std::vector<unsigned char>(4 * kSoundFrames, 128))
        << "the one-pass sound replaced the loop";
}

TEST_F(SoundTest, MissingFileFailsWithoutADefaultSound)
{
    const std::string missing = tempPath("missing.wav");
    EXPECT_EQ(mmPlaySoundEx(missing.c_str(), 1, 0, 0, 1), WaveErrSoundFailed);
    EXPECT_EQ(mmPlaySoundEx(missing.c_str(), 0, 0, 0, 1), WaveErrSoundFailed);
}

TEST_F(SoundTest, MissingFileGivesTheDefaultSoundWhenAllowed)
{
    const std::string missing = tempPath("missing.wav");
    std::vector<unsigned char> heard =
        recordWhile(4 * kSoundFrames, [&] { EXPECT_EQ(mmPlaySoundEx(missing.c_str(), 1, 0, 1, 1), 0); });
    EXPECT_NE(heard, std::vector<unsigned char>(heard.size(), 128)) << "a default sound is heard";
    EXPECT_NE(mmStopSound(), 0);
    // mmPlaySound never forbids the default sound.
    EXPECT_EQ(mmPlaySound(missing.c_str(), 1), 0);
}

TEST_F(SoundTest, StopWithNothingPlayingReportsThePlayersResult)
{
    // The stop reports success as nonzero, unlike the status codes where 0 is success, and does so
    // even with nothing to stop.
    EXPECT_NE(mmStopSound(), 0);
    EXPECT_NE(mmStopSound(), 0);
}

TEST_F(SoundTest, SoundIsMixedBesideARunningBlock)
{
    // Both channels are constant, so the sum is the same wherever in the 512-frame loop the sound
    // happens to start.
    std::vector<double> left(512, 0.25), right(512, -0.25);
    double actual = 0;
    int generation = 0;
    ASSERT_EQ(woGenerateWaveform(2, 512, 44100.0, 8, -1, &actual, left.data(), right.data(), &generation), 0);
    // The block plays bytes 159 and 97, the sound adds its own levels on top of them.
    std::vector<unsigned char> mixed;
    // Silence is 128, so the block shifts left by +31 and right by -31: the first frame 140, 100
    // becomes 171, 69. The extremes are 220 and 30, so no sum leaves the byte range.
    for (std::size_t i = 0; i < bytes_.size(); i += 2) {
        mixed.push_back((unsigned char)(bytes_[i] + 159 - 128));
        mixed.push_back((unsigned char)(bytes_[i + 1] + 97 - 128));
    }
    std::vector<unsigned char> heard =
        recordWhile(4 * kSoundFrames, [&] { ASSERT_EQ(mmPlaySound(path_.c_str(), 1), 0); });
    EXPECT_TRUE(containsRun(heard, mixed));
    // The last byte of a stereo recording belongs to the right channel, hence 97 and not 159.
    EXPECT_EQ(heard.back(), 97) << "the block plays on after the sound";
    EXPECT_EQ(woStopWaveform(2, generation), 0);
}

}  // namespace
