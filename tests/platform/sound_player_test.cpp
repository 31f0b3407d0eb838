// The sound player on the loopback cable: the sound is a second voice the input hears, mixed with any
// block that plays; the flags choose waiting, looping, not interrupting and the default sound.
#include "platform/loopback/loopback.h"
#include "wave_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {
using namespace std::chrono_literals;
// Plays WAV files through sndPlaySoundA while an input on the loopback device records, and judges
// mostly by the longest run of one byte value in the recording. Test sounds hold a single value,
// which stands out from silence, 128 in 8-bit samples. The fixture opens the input, a test writes
// a file and starts it, and record returns what was heard. An asynchronous sound outlasts its
// call, so TearDown stops it before closing the devices and removing the backend.
constexpr UINT kHeaderSize = sizeof(WAVEHDR);

// The longest run of one byte value in a recording.
std::size_t longestRun(const std::vector<BYTE> &bytes, BYTE value)
{
    std::size_t best = 0, run = 0;
    for (BYTE byte : bytes) {
        // Another value restarts the count: 5, 5, 7, 5 searched for 5 counts 1, 2, 0, 1 and gives
        // 2. A value that does not occur gives 0.
        run = byte == value ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

class SoundPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = makeTempDir("wavora-sounds");
        ASSERT_FALSE(dir_.empty());
    }
    static void TearDownTestSuite() { std::system(("rm -rf " + dir_).c_str()); }

    void SetUp() override
    {
        waveDeviceUseBackend(&gLoopbackBackend);
        WAVEFORMATEX format = kFormat;
        ASSERT_EQ(waveInOpen(&in_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    }
    void TearDown() override
    {
        EXPECT_NE(sndPlaySoundA(nullptr, 0), 0);
        // Only playBlock opens the output. Its block loops without end, so the reset must come
        // first, or the header could not be unprepared nor the device closed.
        if (out_) {
            waveOutReset(out_);
            waveOutUnprepareHeader(out_, &block_.header, kHeaderSize);
            EXPECT_EQ(waveOutClose(out_), MMSYSERR_NOERROR);
        }
        EXPECT_EQ(waveInClose(in_), MMSYSERR_NOERROR);
        waveDeviceUseBackend(nullptr);
    }

    std::string file(const char *name, const std::vector<BYTE> &bytes)
    {
        std::string path = dir_ + "/" + name;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                     std::streamsize(bytes.size()));
        return path;
    }
    // A file of one constant 8-bit mono byte, in the input's format.
    std::string constantSound(const char *name, BYTE value, DWORD frames)
    {
        return file(name, wavBytes(kFormat, std::vector<BYTE>(frames, value)));
    }
    // One frame is one byte in kFormat, so the block holds exactly the frames asked for. The block
    // is local and must be out of the device's hands before returning; if the wait times out, the
    // reset still takes it back. The reset also ends this start, so the next recording gets a
    // start of its own.
    std::vector<BYTE> record(DWORD frames)
    {
        Block block(frames);
        EXPECT_EQ(waveInPrepareHeader(in_, &block.header, kHeaderSize), MMSYSERR_NOERROR);
        EXPECT_EQ(waveInAddBuffer(in_, &block.header, kHeaderSize), MMSYSERR_NOERROR);
        EXPECT_EQ(waveInStart(in_), MMSYSERR_NOERROR);
        EXPECT_TRUE(waitUntil([&] { return block.done(); }));
        EXPECT_EQ(waveInReset(in_), MMSYSERR_NOERROR);
        EXPECT_EQ(waveInUnprepareHeader(in_, &block.header, kHeaderSize), MMSYSERR_NOERROR);
        return block.bytes;
    }
    void playBlock(BYTE value)
    {
        WAVEFORMATEX format = kFormat;
        ASSERT_EQ(waveOutOpen(&out_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
        // The block is a member because the device goes on reading it after this method returns.
        // One pass of 2048 frames lasts about 93 ms, so only the looping keeps it playing through
        // a test.
        std::fill(block_.bytes.begin(), block_.bytes.end(), value);
        block_.loop(0xFFFFFFFF);
        ASSERT_EQ(waveOutPrepareHeader(out_, &block_.header, kHeaderSize), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(out_, &block_.header, kHeaderSize), MMSYSERR_NOERROR);
    }

    static constexpr WAVEFORMATEX kFormat = {WAVE_FORMAT_PCM, 1, 22050, 22050, 1, 8, 0};
    static std::string dir_;
    HWAVEIN in_ = nullptr;
    HWAVEOUT out_ = nullptr;
    Block block_{2048};
};
std::string SoundPlayerTest::dir_;

TEST_F(SoundPlayerTest, SoundIsHeardMixedWithThePlayingBlock)
{
    playBlock(138);  // level +10
    std::string path = constantSound("tone.wav", 200, 22050);  // level +72, one second
    ASSERT_NE(sndPlaySoundA(path.c_str(), SND_ASYNC | SND_NODEFAULT), 0);
    std::vector<BYTE> heard = record(4000);
    // Levels add around 128: 10 + 72 = 82, heard as 210. The bound is below the 4000 frames
    // recorded because the sound may set in after the recording has begun.
    EXPECT_GT(longestRun(heard, 210), 3000u);  // both voices: level +82
    EXPECT_NE(sndPlaySoundA(nullptr, 0), 0);
    heard = record(2000);
    EXPECT_EQ(longestRun(heard, 138), 2000u);  // the block alone again
}

TEST_F(SoundPlayerTest, SynchronousPlayReturnsWhenTheSoundHasEnded)
{
    std::string path = constantSound("short.wav", 60, 2205);  // 0.1 s
    auto begin = std::chrono::steady_clock::now();
    ASSERT_NE(sndPlaySoundA(path.c_str(), SND_SYNC | SND_NODEFAULT), 0);
    // Half the length of the sound leaves room for timing, yet a call that returned without
    // waiting would fall well below it.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 50ms);
    EXPECT_NE(sndPlaySoundA(path.c_str(), SND_ASYNC | SND_NOSTOP | SND_NODEFAULT), 0);  // nothing plays now
}

TEST_F(SoundPlayerTest, LoopRepeatsUntilStoppedAndNoStopRefusesToInterrupt)
{
    std::string path = constantSound("loop.wav", 100, 441);  // 20 ms, looped
    ASSERT_NE(sndPlaySoundA(path.c_str(), SND_ASYNC | SND_LOOP | SND_NODEFAULT), 0);
    // Gives the sound time to set in, so that the recording can be required to match from its
    // first byte.
    std::this_thread::sleep_for(60ms);
    // 2205 frames span five passes of 441, so one unbroken run also shows that there is no gap
    // where the loop joins.
    EXPECT_EQ(longestRun(record(2205), 100), 2205u);
    EXPECT_EQ(sndPlaySoundA(path.c_str(), SND_ASYNC | SND_NOSTOP), 0);
    EXPECT_EQ(longestRun(record(1000), 100), 1000u);  // still the looping sound
    EXPECT_NE(sndPlaySoundA(nullptr, 0), 0);
    EXPECT_EQ(longestRun(record(1000), 128), 1000u);
    EXPECT_NE(sndPlaySoundA(path.c_str(), SND_ASYNC | SND_NOSTOP), 0);
}

TEST_F(SoundPlayerTest, MissingFileFailsWithNoDefaultAndBeepsWithout)
{
    const std::string missing = dir_ + "/missing.wav";
    EXPECT_EQ(sndPlaySoundA(missing.c_str(), SND_ASYNC | SND_NODEFAULT), 0);
    // Without SND_NODEFAULT the call succeeds although the file is missing, because the default
    // sound plays in its place.
    ASSERT_NE(sndPlaySoundA(missing.c_str(), SND_ASYNC), 0);
    std::vector<BYTE> heard = record(2205);
    auto [low, high] = std::minmax_element(heard.begin(), heard.end());
    // The limits lie 28 below and 28 above silence, so neither a silent recording nor a constant
    // level can meet both.
    EXPECT_LT(*low, 100);  // the beep swings both ways
    EXPECT_GT(*high, 156);
}

TEST_F(SoundPlayerTest, BrokenFilesNeverPlayAndNeverCrash)
{
    const std::vector<BYTE> samples(1000, 200);
    WAVEFORMATEX sevenChannels = kFormat;
    sevenChannels.nChannels = 7;
    WAVEFORMATEX notPcm = kFormat;
    notPcm.wFormatTag = 3;
    std::vector<BYTE> noData = wavBytes(kFormat, {});
    std::vector<BYTE> cutHeader = wavBytes(kFormat, samples);
    // A RIFF header, a chunk header and the PCM format take 12 + 8 + 16 = 36 bytes, so 30 cannot
    // hold a whole format.
    cutHeader.resize(30);
    const std::vector<std::vector<BYTE>> broken = {
        {}, std::vector<BYTE>(100, 0xAB), cutHeader, noData, wavBytes(sevenChannels, samples), wavBytes(notPcm, samples)};
    for (std::size_t i = 0; i < broken.size(); ++i) {
        std::string path = file(("broken" + std::to_string(i) + ".wav").c_str(), broken[i]);
        // SND_NODEFAULT matters here: with the default sound allowed, a rejected file could still
        // return success.
        EXPECT_EQ(sndPlaySoundA(path.c_str(), SND_SYNC | SND_NODEFAULT), 0) << "file " << i;
    }
}

// A data chunk that declares more than the file holds plays the bytes that are there.
TEST_F(SoundPlayerTest, TruncatedDataPlaysWhatTheFileHolds)
{
    // The last argument is the size the data chunk declares, far above the 4410 bytes, or 0.2 s,
    // that follow it.
    std::string path = file("truncated.wav", wavBytes(kFormat, std::vector<BYTE>(4410, 90), 0x7FFFFFF0));
    ASSERT_NE(sndPlaySoundA(path.c_str(), SND_ASYNC | SND_NODEFAULT), 0);
    EXPECT_GT(longestRun(record(4410), 90), 1000u);
}
}  // namespace
