// The ALSA backend for real, on PCMs of a private configuration that stream to and from files: what is
// recorded is the capture file's bytes, what is played lands in the playback file.
#include "platform/alsa/alsa.h"
#include "wave_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>

namespace {
using namespace std::chrono_literals;
// Size argument that the wave calls taking a header expect beside it.
constexpr UINT kHeaderSize = sizeof(WAVEHDR);

// Shared by the whole suite: SetUpTestSuite creates the folder and writes its path into the ALSA
// configuration, so it must stay the same until TearDownTestSuite removes it.
std::string gDir;

// A file that is missing or can't be opened reads as an empty vector, so it shows up as a mismatch
// in the caller's comparison.
std::vector<BYTE> readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

class AlsaFileTest : public ::testing::Test {
protected:
    // Runs before any ALSA use in this process: ALSA reads its configuration once.
    static void SetUpTestSuite()
    {
        gDir = makeTempDir("wavora-alsa");
        ASSERT_FALSE(gDir.empty());
        std::ofstream config(gDir + "/asound.conf");
        config << "pcm.wavora_null { type null }\n"
               << "pcm.wavora_play { type file slave.pcm \"wavora_null\" file \"" << gDir
               << "/played.raw\" format \"raw\" }\n"
               << "pcm.wavora_sound { type file slave.pcm \"wavora_null\" file \"" << gDir
               << "/sound.raw\" format \"raw\" }\n"
               << "pcm.wavora_capture { type file slave.pcm \"wavora_null\" file \"" << gDir
               << "/capture-echo.raw\" infile \"" << gDir << "/capture.raw\" format \"raw\" }\n"
               << "pcm.wavora_fifo { type file slave.pcm \"wavora_null\" file \"" << gDir
               << "/reader.fifo\" format \"raw\" }\n";
        config.close();
        setenv("ALSA_CONFIG_PATH", (gDir + "/asound.conf").c_str(), 1);
    }
    static void TearDownTestSuite() { std::system(("rm -rf " + gDir).c_str()); }

    void useDevice(const char *pcmName)
    {
        waveDeviceChoose(WaveDirection::In, pcmName);
        waveDeviceChoose(WaveDirection::Out, pcmName);
    }
    void TearDown() override
    {
        waveDeviceChoose(WaveDirection::In, nullptr);
        waveDeviceChoose(WaveDirection::Out, nullptr);
    }
    // Opens the capture PCM, 8-bit stereo at 44100 frames per second, reading `source`.
    void openCapture(const std::vector<BYTE> &source, HWAVEIN *in)
    {
        // The temporary stream closes at the end of this statement, so the whole source is on disk
        // before the PCM opens it.
        std::ofstream(gDir + "/capture.raw", std::ios::binary)
            .write(reinterpret_cast<const char *>(source.data()), std::streamsize(source.size()));
        useDevice("wavora_capture");
        WAVEFORMATEX format = pcmFormat(2, 44100, 8);
        ASSERT_EQ(waveInOpen(in, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    }
};

TEST_F(AlsaFileTest, RecordsTheCaptureFileBytes)
{
    std::mt19937 generator(3);
    // 1 MiB is 524288 two-byte frames, about 11.9 s of sound at 44100 frames per second. The fixed
    // seed makes a failing run repeatable.
    std::vector<BYTE> source(1 << 20);
    for (BYTE &byte : source) byte = BYTE(generator());
    HWAVEIN in = nullptr;
    // A fatal assertion in a helper only leaves the helper; this wrapper ends the test too, before
    // a null handle is used.
    ASSERT_NO_FATAL_FAILURE(openCapture(source, &in));
    WAVEINCAPSA caps{};
    ASSERT_EQ(waveInGetDevCapsA(WAVE_MAPPER, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "wavora_capture");
    // Start of the last block found. The next search begins here, so a block from earlier in the
    // file doesn't match.
    std::size_t offset = 0;
    for (int round = 0; round < 3; ++round) {  // blocks follow one another through the file
        Block block(4096);
        ASSERT_EQ(waveInPrepareHeader(in, &block.header, kHeaderSize), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInAddBuffer(in, &block.header, kHeaderSize), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
        ASSERT_TRUE(waitUntil([&] { return block.done(); }));
        ASSERT_EQ(waveHdrBytesRecorded(&block.header), 4096u);
        // The block is local to the round, so the input must give it up and unprepare it before it
        // is destroyed.
        ASSERT_EQ(waveInReset(in), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInUnprepareHeader(in, &block.header, kHeaderSize), MMSYSERR_NOERROR);
        if (round == 0) {
            EXPECT_EQ(block.bytes, std::vector<BYTE>(source.begin(), source.begin() + 4096));
        } else {
            // Later blocks go on at some later place of the file.
            auto at = std::search(source.begin() + offset, source.end(), block.bytes.begin(), block.bytes.end());
            ASSERT_NE(at, source.end()) << "round " << round;
            offset = std::size_t(at - source.begin());
        }
    }
    EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
}

TEST_F(AlsaFileTest, QueuedBlocksFollowOneAnotherAndFramesWithNoBlockAreCounted)
{
    std::vector<BYTE> source(1 << 20);
    // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte
    // 2048 is 14336 + 8, which is 8 as a byte. Swapped or repeated blocks therefore differ.
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = BYTE(i * 7 + i / 251);
    HWAVEIN in = nullptr;
    ASSERT_NO_FATAL_FAILURE(openCapture(source, &in));
    Block first(2048), second(2048);
    // Both blocks are queued before the start, so the second is already waiting when the first
    // fills up.
    for (Block *block : {&first, &second}) {
        ASSERT_EQ(waveInPrepareHeader(in, &block->header, kHeaderSize), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInAddBuffer(in, &block->header, kHeaderSize), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
    ASSERT_TRUE(waitUntil([&] { return second.done(); }));
    // Two blocks queued together hold the file's first frames, one after the other.
    EXPECT_EQ(first.bytes, std::vector<BYTE>(source.begin(), source.begin() + 2048));
    EXPECT_EQ(second.bytes, std::vector<BYTE>(source.begin() + 2048, source.begin() + 4096));
    EXPECT_EQ(waveHdrFramesDroppedBefore(&first.header), 0u);
    EXPECT_EQ(waveHdrFramesDroppedBefore(&second.header), 0u);

    // The started input goes on capturing with no block to fill; the next block says how much it dropped.
    std::this_thread::sleep_for(50ms);
    // The header is still prepared from its first use, so it can be queued again as it is.
    ASSERT_EQ(waveInAddBuffer(in, &first.header, kHeaderSize), MMSYSERR_NOERROR);
    ASSERT_TRUE(waitUntil([&] { return first.done(); }));
    // The exact count depends on how long the thread really slept, so only its being above zero is
    // checked.
    EXPECT_GT(waveHdrFramesDroppedBefore(&first.header), 0u);

    ASSERT_EQ(waveInReset(in), MMSYSERR_NOERROR);
    for (Block *block : {&first, &second})
        EXPECT_EQ(waveInUnprepareHeader(in, &block->header, kHeaderSize), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
}

TEST_F(AlsaFileTest, PlaysTheBlockIntoThePlaybackFile)
{
    useDevice("wavora_play");
    HWAVEOUT out = nullptr;
    WAVEFORMATEX format = pcmFormat(2, 22050, 16);
    ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    // 3000 frames of 4 bytes: two channels of 16 bits.
    Block block(3000 * 4);
    std::mt19937 generator(5);
    for (BYTE &byte : block.bytes) byte = BYTE(generator());
    block.loop(3);
    ASSERT_EQ(waveOutPrepareHeader(out, &block.header, kHeaderSize), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(out, &block.header, kHeaderSize), MMSYSERR_NOERROR);
    ASSERT_TRUE(waitUntil([&] { return block.done(); }));
    MMTIME time{TIME_SAMPLES, {}};
    ASSERT_EQ(waveOutGetPosition(out, &time, sizeof time), MMSYSERR_NOERROR);
    // 3 passes of 3000 frames. The position counts frames, not single channel values, and runs on
    // across loops.
    EXPECT_EQ(time.u.sample, 9000u);
    ASSERT_EQ(waveOutUnprepareHeader(out, &block.header, kHeaderSize), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutClose(out), MMSYSERR_NOERROR);

    std::vector<BYTE> played = readAll(gDir + "/played.raw");
    // Exactly 36000 bytes: neither padding after the last pass nor a gap between passes is
    // accepted.
    ASSERT_EQ(played.size(), block.bytes.size() * 3);
    for (std::size_t i = 0; i < played.size(); ++i) ASSERT_EQ(played[i], block.bytes[i % block.bytes.size()]) << i;
}

// An 8-bit output plays silence (128) from its open and after its block, never lets the PCM run dry
// (a sound server would fill it with zero bytes: full negative scale); the block lands whole between.
TEST_F(AlsaFileTest, EightBitOutputIsFedSilenceAroundItsBlock)
{
    useDevice("wavora_play");
    HWAVEOUT out = nullptr;
    WAVEFORMATEX format = pcmFormat(2, 44100, 8);
    ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    std::this_thread::sleep_for(100ms);
    Block block(2048 * 2);
    std::mt19937 generator(11);
    for (BYTE &byte : block.bytes) byte = BYTE(generator() | 1);  // never the silence byte
    block.loop(2);
    ASSERT_EQ(waveOutPrepareHeader(out, &block.header, kHeaderSize), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(out, &block.header, kHeaderSize), MMSYSERR_NOERROR);
    ASSERT_TRUE(waitUntil([&] { return block.done(); }));
    std::this_thread::sleep_for(100ms);
    ASSERT_EQ(waveOutUnprepareHeader(out, &block.header, kHeaderSize), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutClose(out), MMSYSERR_NOERROR);

    const std::vector<BYTE> played = readAll(gDir + "/played.raw");
    const auto first = std::find_if(played.begin(), played.end(), [](BYTE b) { return b != 128; });
    const std::size_t before = std::size_t(first - played.begin());
    EXPECT_GT(before, 0u) << "no silence before the block";
    EXPECT_EQ(before % 2, 0u);
    ASSERT_GE(played.size(), before + 2 * block.bytes.size());
    for (std::size_t i = 0; i < 2 * block.bytes.size(); ++i)
        ASSERT_EQ(played[before + i], block.bytes[i % block.bytes.size()]) << i;
    const std::size_t after = played.size() - before - 2 * block.bytes.size();
    EXPECT_GT(after, 0u) << "no silence after the block";
    EXPECT_TRUE(std::all_of(played.end() - std::ptrdiff_t(after), played.end(), [](BYTE b) { return b == 128; }));
}

// An output whose file's reader goes away (a FIFO closed by the program reading it) fails for good: one
// line names the device and why, its block is handed back, and the device says it stopped.
TEST_F(AlsaFileTest, OutputWhoseReaderGoesAwayStopsWithOneLine)
{
    std::signal(SIGPIPE, SIG_IGN);  // as bench does: a write to a FIFO nobody reads is an error, not death
    const std::string fifo = gDir + "/reader.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        char chunk[4096];
        in.read(chunk, sizeof chunk);  // some of what plays, then the reader goes away
    });
    useDevice("wavora_fifo");
    HWAVEOUT out = nullptr;
    WAVEFORMATEX format = pcmFormat(2, 44100, 16);
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    Block block(44100 * 4);
    block.loop(0xFFFFFFFF);
    ASSERT_EQ(waveOutPrepareHeader(out, &block.header, kHeaderSize), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(out, &block.header, kHeaderSize), MMSYSERR_NOERROR);
    reader.join();
    std::string why;
    EXPECT_TRUE(waitUntil([&] { return waveOutStoppedForGood(out, &why); }));
    EXPECT_TRUE(block.done());
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(why.rfind("wavora_fifo: stopped (", 0), 0u) << why;
    EXPECT_EQ(printed.rfind("wavora: sound device \"wavora_fifo\" stopped: ", 0), 0u) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    ASSERT_EQ(waveOutUnprepareHeader(out, &block.header, kHeaderSize), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

// A PCM whose device never takes data: reset and close still return at once.
TEST_F(AlsaFileTest, ResetAndCloseReturnWhilePlayingForever)
{
    useDevice("wavora_play");
    HWAVEOUT out = nullptr;
    WAVEFORMATEX format = pcmFormat(1, 8000, 8);
    ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    Block block(800, 140);
    // One pass lasts 100 ms (800 frames at 8000 per second), so this many loops would go on for
    // years; only a reset can end the block within the test.
    block.loop(0xFFFFFFFF);
    waveOutPrepareHeader(out, &block.header, kHeaderSize);
    ASSERT_EQ(waveOutWrite(out, &block.header, kHeaderSize), MMSYSERR_NOERROR);
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(block.done());
    ASSERT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
    // Checked without waiting: the reset must hand the block back before it returns.
    EXPECT_TRUE(block.done());
    ASSERT_EQ(waveOutUnprepareHeader(out, &block.header, kHeaderSize), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

// The sound player opens a playback stream of its own on the chosen PCM.
TEST_F(AlsaFileTest, SoundPlayerPlaysTheFileDataThroughThePcm)
{
    useDevice("wavora_sound");
    // An odd number of frames, so the sound can't end on a power-of-two buffer boundary and its
    // last part must be written too.
    std::vector<BYTE> samples(3333 * 4);
    std::mt19937 generator(9);
    for (BYTE &byte : samples) byte = BYTE(generator());
    const std::string path = gDir + "/sound.wav";
    const std::vector<BYTE> wav = wavBytes(pcmFormat(2, 11025, 16), samples);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(wav.data()), std::streamsize(wav.size()));
    // SND_SYNC returns only when the sound has ended, so its output can be read next.
    // SND_NODEFAULT prevents a default sound from standing in for a file that can't be played.
    ASSERT_NE(sndPlaySoundA(path.c_str(), SND_SYNC | SND_NODEFAULT), 0);
    // Only the sample data may arrive, without the WAV header's bytes.
    EXPECT_EQ(readAll(gDir + "/sound.raw"), samples);
}

TEST_F(AlsaFileTest, MissingDeviceGivesOneLineOnceAndAResult)
{
    useDevice("wavora_no_such_pcm");
    HWAVEOUT out = nullptr;
    WAVEFORMATEX format = pcmFormat(2, 44100, 8);
    testing::internal::CaptureStderr();
    MMRESULT result = waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(result == MMSYSERR_BADDEVICEID || result == MMSYSERR_NODRIVER) << result;
    EXPECT_EQ(out, nullptr);
    // rfind from position 0 tests for a prefix; the reason after the colon is left open.
    EXPECT_EQ(printed.rfind("wavora: cannot open sound device \"wavora_no_such_pcm\": ", 0), 0u) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;

    testing::internal::CaptureStderr();  // a program retrying on every tick is told once
    // The retry must still fail with the same result; only the message is left out.
    EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), result);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
}  // namespace
