// The wave devices on the loopback cable: what plays comes back on the input, in real time.
#include "platform/loopback/loopback.h"
#include "wave_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <thread>

namespace {
using namespace std::chrono_literals;
constexpr UINT kHeaderSize = sizeof(WAVEHDR);

std::vector<BYTE> randomBytes(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::vector<BYTE> bytes(count);
    for (BYTE &byte : bytes) byte = BYTE(generator());
    return bytes;
}

// The offset at which `recorded` starts inside the endless repetition of `played`, or -1.
long rotationOffset(const std::vector<BYTE> &played, const std::vector<BYTE> &recorded, std::size_t align)
{
    for (std::size_t start = 0; start < played.size(); start += align) {
        bool match = true;
        for (std::size_t i = 0; i < recorded.size() && match; ++i) {
            match = recorded[i] == played[(start + i) % played.size()];
        }
        if (match) return long(start);
    }
    return -1;
}

class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override { waveDeviceUseBackend(&gLoopbackBackend); }
    void TearDown() override
    {
        if (out_) waveOutReset(out_);
        for (auto *played : playing_) waveOutUnprepareHeader(out_, &played->header, kHeaderSize);
        if (out_) {
            EXPECT_EQ(waveOutClose(out_), MMSYSERR_NOERROR);
        }
        if (in_) {
            EXPECT_EQ(waveInClose(in_), MMSYSERR_NOERROR);
        }
        waveDeviceUseBackend(nullptr);
    }

    void openOut(const WAVEFORMATEX &format)
    {
        ASSERT_EQ(waveOutOpen(&out_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    }
    void openIn(const WAVEFORMATEX &format)
    {
        ASSERT_EQ(waveInOpen(&in_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    }
    void play(Block &block, DWORD loops)
    {
        block.loop(loops);
        ASSERT_EQ(waveOutPrepareHeader(out_, &block.header, kHeaderSize), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(out_, &block.header, kHeaderSize), MMSYSERR_NOERROR);
        playing_.push_back(&block);
    }
    // Waits until the output has started the block, so a recording begins inside it.
    void waitForPlay()
    {
        ASSERT_TRUE(waitUntil([&] { return position() > 0; }));
    }
    void startRecording(Block &block)
    {
        ASSERT_EQ(waveInPrepareHeader(in_, &block.header, kHeaderSize), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInAddBuffer(in_, &block.header, kHeaderSize), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInStart(in_), MMSYSERR_NOERROR);
    }
    void finishRecording(Block &block)
    {
        ASSERT_TRUE(waitUntil([&] { return block.done(); }));
        EXPECT_EQ(waveHdrBytesRecorded(&block.header), block.header.dwBufferLength);
        EXPECT_EQ(waveInReset(in_), MMSYSERR_NOERROR);
        EXPECT_EQ(waveInUnprepareHeader(in_, &block.header, kHeaderSize), MMSYSERR_NOERROR);
    }
    void record(Block &block)
    {
        startRecording(block);
        finishRecording(block);
    }
    DWORD position()
    {
        MMTIME time{TIME_SAMPLES, {}};
        EXPECT_EQ(waveOutGetPosition(out_, &time, sizeof time), MMSYSERR_NOERROR);
        return time.u.sample;
    }

    // Opens both sides in `format` and loops a block of `frames` random frames on the output.
    Block &playRandomLoop(const WAVEFORMATEX &format, std::size_t frames, unsigned seed)
    {
        openOut(format);
        openIn(format);
        Block &played = block(frames * format.nBlockAlign);
        played.bytes = randomBytes(played.bytes.size(), seed);
        played.header.lpData = reinterpret_cast<char *>(played.bytes.data());
        play(played, 0xFFFFFFFF);
        waitForPlay();
        return played;
    }

    // Blocks live as long as the test, so the tear-down can hand back what still plays.
    Block &block(std::size_t size, BYTE fill = 0)
    {
        blocks_.push_back(std::make_unique<Block>(size, fill));
        return *blocks_.back();
    }

    HWAVEOUT out_ = nullptr;
    HWAVEIN in_ = nullptr;
    std::vector<std::unique_ptr<Block>> blocks_;
    std::vector<Block *> playing_;
};

struct Format {
    int channels, rate, bits;
};

void PrintTo(const Format &format, std::ostream *out)
{
    *out << format.channels << " ch, " << format.rate << " Hz, " << format.bits << " bits";
}

class LoopbackFormatTest : public LoopbackTest, public ::testing::WithParamInterface<Format> {};

// A looped block comes back byte for byte: the recording is a rotation of the block.
TEST_P(LoopbackFormatTest, LoopedBlockComesBackExactly)
{
    const WAVEFORMATEX format = pcmFormat(GetParam().channels, GetParam().rate, GetParam().bits);
    Block &played = playRandomLoop(format, 2048, 7);
    Block &recorded = block(3000 * format.nBlockAlign);
    record(recorded);
    EXPECT_GE(rotationOffset(played.bytes, recorded.bytes, format.nBlockAlign), 0);
    EXPECT_FALSE(played.done());
}

INSTANTIATE_TEST_SUITE_P(Formats, LoopbackFormatTest,
                         ::testing::Values(Format{2, 44100, 8}, Format{1, 44100, 8}, Format{2, 22050, 16},
                                           Format{1, 8000, 16}, Format{2, 11025, 8}),
                         [](const ::testing::TestParamInfo<Format> &info) {
                             return std::to_string(info.param.channels) + "ch_" + std::to_string(info.param.rate) +
                                    "_" + std::to_string(info.param.bits) + "bit";
                         });

// A block looped N times sounds exactly N times, without gap or repeat, then silence; then it is done.
TEST_F(LoopbackTest, LoopCountPlaysExactlyThatManyTimes)
{
    const WAVEFORMATEX format = pcmFormat(2, 44100, 8);
    const DWORD frames = 441, loops = 3;
    openOut(format);
    openIn(format);
    Block &recorded = block(20 * frames * format.nBlockAlign);
    startRecording(recorded);
    // The cable plays a new block from its last tick on: let the input hear a tick before writing it.
    ASSERT_TRUE(waitUntil([&] { return waveHdrBytesRecorded(&recorded.header) > 0; }));
    Block &played = block(frames * format.nBlockAlign);
    for (std::size_t i = 0; i < played.bytes.size(); ++i) played.bytes[i] = BYTE(i % 2 ? 1 + i % 97 : 130 + i % 101);
    play(played, loops);
    ASSERT_TRUE(waitUntil([&] { return played.done(); }));
    EXPECT_EQ(position(), frames * loops);
    finishRecording(recorded);

    std::size_t start = 0;
    while (start < recorded.bytes.size() && recorded.bytes[start] == 128) ++start;
    ASSERT_GT(start, 0u);
    ASSERT_EQ(start % 2, 0u);
    ASSERT_LE(start + played.bytes.size() * loops, recorded.bytes.size());
    for (std::size_t i = 0; i < played.bytes.size() * loops; ++i) {
        ASSERT_EQ(recorded.bytes[start + i], played.bytes[i % played.bytes.size()]) << "byte " << i;
    }
    for (std::size_t i = start + played.bytes.size() * loops; i < recorded.bytes.size(); ++i) {
        ASSERT_EQ(recorded.bytes[i], 128) << "byte " << i;
    }
}

// A recording started again at once after a reset hears only what sounds from its own start on: its first
// block is one unbroken stretch of what plays. The cable's tick used to hand what it heard for the ended
// start to the new one, so that block opened with frames from before the start, then jumped. The resets
// come at varied instants of the cable's ticks; the high rate makes a frame short and a tick long.
TEST_F(LoopbackTest, RestartedRecordingOpensWithAnUnbrokenStretch)
{
    const WAVEFORMATEX format = pcmFormat(2, 96000, 16);
    Block &played = playRandomLoop(format, 9600, 11);
    Block &recorded = block(1024 * format.nBlockAlign);  // two ticks
    startRecording(recorded);
    for (int restart = 0; restart < 150; ++restart) {
        ASSERT_TRUE(waitUntil([&] { return recorded.done(); }));
        ASSERT_EQ(waveHdrBytesRecorded(&recorded.header), recorded.header.dwBufferLength);
        ASSERT_GE(rotationOffset(played.bytes, recorded.bytes, format.nBlockAlign), 0) << "restart " << restart;
        std::this_thread::sleep_for(std::chrono::microseconds(700 * (restart % 7)));
        ASSERT_EQ(waveInReset(in_), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInAddBuffer(in_, &recorded.header, kHeaderSize), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInStart(in_), MMSYSERR_NOERROR);
    }
    finishRecording(recorded);
}

TEST_F(LoopbackTest, PauseHoldsThePositionAndRestartGoesOn)
{
    openOut(pcmFormat(1, 44100, 8));
    Block &played = block(2048, 200);
    play(played, 0xFFFFFFFF);
    waitForPlay();
    ASSERT_EQ(waveOutPause(out_), MMSYSERR_NOERROR);
    DWORD paused = position();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(position(), paused);

    openIn(pcmFormat(1, 44100, 8));
    Block &silent = block(1000);
    record(silent);
    EXPECT_EQ(silent.bytes, std::vector<BYTE>(1000, 128));

    ASSERT_EQ(waveOutRestart(out_), MMSYSERR_NOERROR);
    EXPECT_TRUE(waitUntil([&] { return position() > paused + 2048 * 2; }));  // counts across loops
    EXPECT_FALSE(played.done());
}

// The program may rewrite a block while it loops; the new bytes are heard from the next pass on.
TEST_F(LoopbackTest, RewrittenPlayingBlockIsHeard)
{
    openOut(pcmFormat(1, 44100, 8));
    openIn(pcmFormat(1, 44100, 8));
    Block &played = block(441, 200);
    play(played, 0xFFFFFFFF);
    waitForPlay();
    for (std::size_t i = 0; i < played.bytes.size(); ++i) waveBlockStore(played.bytes.data(), i, 60);
    const DWORD rewritten = position();
    ASSERT_TRUE(waitUntil([&] { return position() > rewritten + 2 * 441; }));
    Block &recorded = block(2000);
    record(recorded);
    EXPECT_EQ(recorded.bytes, std::vector<BYTE>(2000, 60));
}

TEST_F(LoopbackTest, ResetStopsAtOnceAndHandsTheBlockBack)
{
    openOut(pcmFormat(2, 44100, 16));
    openIn(pcmFormat(2, 44100, 16));
    Block &played = block(4096 * 4, 0x55);
    play(played, 0xFFFFFFFF);
    waitForPlay();
    EXPECT_EQ(waveOutClose(out_), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutUnprepareHeader(out_, &played.header, kHeaderSize), WAVERR_STILLPLAYING);
    ASSERT_EQ(waveOutReset(out_), MMSYSERR_NOERROR);
    EXPECT_TRUE(played.done());
    EXPECT_FALSE(played.flags() & WHDR_INQUEUE);
    EXPECT_EQ(position(), 0u);
    Block &recorded = block(1000 * 4, 0x11);
    record(recorded);
    EXPECT_EQ(recorded.bytes, std::vector<BYTE>(recorded.bytes.size(), 0));
}

TEST_F(LoopbackTest, InputHearsSilenceWhenNothingPlays)
{
    openIn(pcmFormat(2, 44100, 8));
    Block &recorded = block(2048 * 2, 0);
    startRecording(recorded);
    EXPECT_FALSE(recorded.done());  // filling takes the block's duration, 46 ms
    finishRecording(recorded);
    EXPECT_EQ(recorded.bytes, std::vector<BYTE>(recorded.bytes.size(), 128));
}

// Recording stops with the block being filled handed back partly filled.
TEST_F(LoopbackTest, StopHandsBackThePartialBlock)
{
    openIn(pcmFormat(1, 8000, 8));
    Block &recorded = block(8000);  // one second
    startRecording(recorded);
    ASSERT_TRUE(waitUntil([&] { return waveHdrBytesRecorded(&recorded.header) > 0; }));
    ASSERT_EQ(waveInStop(in_), MMSYSERR_NOERROR);
    EXPECT_TRUE(recorded.done());
    DWORD bytes = waveHdrBytesRecorded(&recorded.header);
    EXPECT_GT(bytes, 0u);
    EXPECT_LT(bytes, 8000u);
    EXPECT_EQ(waveInUnprepareHeader(in_, &recorded.header, kHeaderSize), MMSYSERR_NOERROR);
}

struct Conversion {
    const char *name;
    Format out;
    std::vector<BYTE> playedFrame;
    Format in;
    std::vector<BYTE> heardFrame;
};

// Test names carry the case's name, so ctest lists it instead of the case's bytes.
void PrintTo(const Conversion &value, std::ostream *out) { *out << value.name; }

class LoopbackConversionTest : public LoopbackTest, public ::testing::WithParamInterface<Conversion> {};

// Differing formats: channels mixed or duplicated, sample sizes rescaled, rates resampled.
TEST_P(LoopbackConversionTest, InputHearsTheOutputConverted)
{
    const Conversion &c = GetParam();
    const WAVEFORMATEX outFormat = pcmFormat(c.out.channels, c.out.rate, c.out.bits);
    const WAVEFORMATEX inFormat = pcmFormat(c.in.channels, c.in.rate, c.in.bits);
    openOut(outFormat);
    openIn(inFormat);
    Block &played = block(1024 * c.playedFrame.size());
    for (std::size_t i = 0; i < played.bytes.size(); ++i) played.bytes[i] = c.playedFrame[i % c.playedFrame.size()];
    play(played, 0xFFFFFFFF);
    waitForPlay();
    Block &recorded = block(500 * c.heardFrame.size());
    record(recorded);
    for (std::size_t i = 0; i < recorded.bytes.size(); ++i) {
        ASSERT_EQ(recorded.bytes[i], c.heardFrame[i % c.heardFrame.size()]) << c.name << " byte " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, LoopbackConversionTest,
    ::testing::Values(
        // Levels 0x4000 and 0x2000 mix to 0x3000: the 8-bit byte 0x30 + 128.
        Conversion{"stereo16_to_mono8", {2, 44100, 16}, {0x00, 0x40, 0x00, 0x20}, {1, 44100, 8}, {176}},
        Conversion{"mono8_to_stereo16", {1, 22050, 8}, {200}, {2, 44100, 16}, {0x00, 0x48, 0x00, 0x48}},
        Conversion{"stereo8_to_stereo8_other_rate", {2, 8000, 8}, {10, 250}, {2, 11025, 8}, {10, 250}},
        Conversion{"mono16_to_stereo8", {1, 44100, 16}, {0x00, 0xC0}, {2, 8000, 8}, {64, 64}}),
    [](const ::testing::TestParamInfo<Conversion> &info) { return std::string(info.param.name); });

// An 8000 frames/s square wave of 80-frame half periods lasts 441 frames a half period at 44100.
TEST_F(LoopbackTest, RateConversionKeepsTheDuration)
{
    openOut(pcmFormat(1, 8000, 8));
    openIn(pcmFormat(1, 44100, 8));
    Block &played = block(160);
    for (std::size_t i = 0; i < 160; ++i) played.bytes[i] = i < 80 ? 50 : 200;
    play(played, 0xFFFFFFFF);
    waitForPlay();
    Block &recorded = block(4410);
    record(recorded);
    std::vector<std::size_t> edges;
    for (std::size_t i = 1; i < recorded.bytes.size(); ++i) {
        ASSERT_TRUE(recorded.bytes[i] == 50 || recorded.bytes[i] == 200);
        if (recorded.bytes[i] != recorded.bytes[i - 1]) edges.push_back(i);
    }
    ASSERT_GE(edges.size(), 8u);
    for (std::size_t i = 1; i < edges.size(); ++i) EXPECT_NEAR(double(edges[i] - edges[i - 1]), 441.0, 1.0);
}

// Software playback rate: at 2.0 every other frame of a ramp sounds; volume scales the levels.
TEST_F(LoopbackTest, PlaybackRateAndVolumeShapeWhatIsHeard)
{
    WAVEOUTCAPSA caps{};
    ASSERT_EQ(waveOutGetDevCapsA(WAVE_MAPPER, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Loopback cable");
    EXPECT_EQ(caps.dwSupport, WAVECAPS_VOLUME | WAVECAPS_PLAYBACKRATE);
    EXPECT_EQ(caps.wChannels, 2);
    EXPECT_EQ(caps.dwFormats, 0xFFFu);

    openOut(pcmFormat(1, 44100, 8));
    openIn(pcmFormat(1, 44100, 8));
    EXPECT_EQ(waveOutSetPitch(out_, 0x18000), MMSYSERR_NOTSUPPORTED);
    ASSERT_EQ(waveOutSetPlaybackRate(out_, 0x20000), MMSYSERR_NOERROR);
    Block &ramp = block(256);
    for (int i = 0; i < 256; ++i) ramp.bytes[i] = BYTE(i);
    play(ramp, 0xFFFFFFFF);
    waitForPlay();
    Block &recorded = block(1000);
    record(recorded);
    for (std::size_t i = 1; i < recorded.bytes.size(); ++i) {
        ASSERT_EQ(BYTE(recorded.bytes[i] - recorded.bytes[i - 1]), 2) << i;
    }

    ASSERT_EQ(waveOutReset(out_), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutUnprepareHeader(out_, &ramp.header, kHeaderSize), MMSYSERR_NOERROR);
    playing_.clear();
    ASSERT_EQ(waveOutSetPlaybackRate(out_, 0x10000), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutSetVolume(out_, 0x80008000), MMSYSERR_NOERROR);
    DWORD volume = 0;
    EXPECT_EQ(waveOutGetVolume(out_, &volume), MMSYSERR_NOERROR);
    EXPECT_EQ(volume, 0x80008000u);
    Block &loud = block(256, 228);  // level 100 * 256, heard at half: 50 * 256
    play(loud, 0xFFFFFFFF);
    waitForPlay();
    Block &quiet = block(500);
    record(quiet);
    ASSERT_EQ(waveOutSetVolume(out_, 0xFFFFFFFF), MMSYSERR_NOERROR);
    EXPECT_EQ(quiet.bytes, std::vector<BYTE>(500, 178));
}

TEST_F(LoopbackTest, RefusesRatesOutsideTheCable)
{
    WAVEFORMATEX format = pcmFormat(2, 500, 8);
    EXPECT_EQ(waveOutOpen(&out_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
    EXPECT_EQ(out_, nullptr);
    format = pcmFormat(2, 48000, 16);
    EXPECT_EQ(waveInOpen(&in_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
}
}  // namespace
