// Wavora on ALSA's "default" served by a private PipeWire (the null sink's monitor hears what is played):
// a frame counter coming back without a gap, the generator's start reaching the input, capture restarted
// on an input that stays open, the server stopped and continued, the server killed and started again, and
// a second client on the server at the same time.
#include "sound_server_support.h"

#include <alsa/asoundlib.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {
using namespace soundserver;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

int linesWith(const std::string &text, const std::string &part)
{
    std::istringstream lines(text);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) count += line.find(part) != std::string::npos;
    return count;
}

class SoundServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_SOUND_SERVER();
        ASSERT_EQ(wiInitBlaster(), 0);
        ASSERT_EQ(woInitBlaster(), 0);
        ASSERT_EQ(wiSetDevice("default"), 0);
        ASSERT_EQ(woSetDevice("default"), 0);
    }
    void TearDown() override
    {
        wiInitBlaster();
        woInitBlaster();
    }

    // Opens the input at `bits` and starts a continuous recording of 2048-frame blocks.
    static void startRecording(int bits)
    {
        ASSERT_EQ(wiOpen(2, 44100, bits), 0);
        ASSERT_EQ(wiStartContinuous(kBlockFrames, 16), 0);
    }

    static PipeWireRig *startedRig()
    {
        std::string error;
        return rig(&error);
    }

    // Plays the counter at 8 bits, records it, and follows it for a second: it must be heard.
    static void hearCounter(int *task, CounterFollower &follower)
    {
        ASSERT_EQ(playCounter(8, task), 0);
        ASSERT_NO_FATAL_FAILURE(startRecording(8));
        follow(follower, std::chrono::seconds(1));
        ASSERT_TRUE(follower.live()) << "the counter was not heard";
    }

    // Takes the recording's blocks for `duration`, following the counter through them; returns the blocks
    // taken, or stops at the first failing status, which goes to `status`.
    static int follow(CounterFollower &follower, std::chrono::milliseconds duration, int *status = nullptr)
    {
        std::vector<short> left(kBlockFrames), right(kBlockFrames);
        int blocks = 0;
        const auto end = Clock::now() + duration;
        while (Clock::now() < end) {
            int frames = 0, dropped = 0;
            int result = wiWaitContinuous(200, &frames, &dropped, left.data(), right.data());
            if (result != 0) {
                if (status) *status = result;
                return blocks;
            }
            if (frames == 0) continue;
            ++blocks;
            follower.block(left.data(), right.data(), frames, dropped);
        }
        if (status) *status = 0;
        return blocks;
    }
};

class GaplessCounter : public SoundServer, public ::testing::WithParamInterface<int> {};

// Thirty seconds of the counter through the server: every frame comes back, in order, none dropped, at
// the rate of the clock.
TEST_P(GaplessCounter, ThirtySecondsThroughDefault)
{
    const int bits = GetParam();
    int task = 0;
    ASSERT_EQ(playCounter(bits, &task), 0);
    ASSERT_NO_FATAL_FAILURE(startRecording(bits));
    CounterFollower follower(bits);
    const auto begun = Clock::now();
    int status = -1;
    const int blocks = follow(follower, 30s, &status);
    const double seconds = std::chrono::duration<double>(Clock::now() - begun).count();
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(follower.live()) << "the counter never came back";
    EXPECT_EQ(follower.breaks(), 0);
    EXPECT_EQ(follower.droppedReported(), 0);
    // 21.53 blocks a second; the first half second or so is the server's start.
    EXPECT_GT(blocks, int(seconds * 44100 / kBlockFrames) - 16) << blocks << " blocks in " << seconds << " s";
    EXPECT_GT(follower.followed(), long(seconds * 44100) - 16 * kBlockFrames);
}

INSTANTIATE_TEST_SUITE_P(Bits, GaplessCounter, ::testing::Values(8, 16),
                         [](const ::testing::TestParamInfo<int> &info) { return std::to_string(info.param) + "bits"; });

// A sine started with woGenerateWaveform reaches the input through the server.
TEST_F(SoundServer, GeneratorStartIsHeard)
{
    ASSERT_NO_FATAL_FAILURE(startRecording(8));
    std::vector<double> left(kBlockFrames), right(kBlockFrames);
    for (int i = 0; i < kBlockFrames; ++i) left[i] = right[i] = 0.5 * std::sin(2 * M_PI * 47 * i / kBlockFrames);
    double rate = 0;
    int task = 0;
    ASSERT_EQ(woGenerateWaveform(2, kBlockFrames, 44100.0, 8, -1, &rate, left.data(), right.data(), &task), 0);
    std::vector<short> heardLeft(kBlockFrames), heardRight(kBlockFrames);
    int loudest = 0;
    const auto end = Clock::now() + 3s;
    while (Clock::now() < end && loudest < 60) {
        int frames = 0, dropped = 0;
        ASSERT_EQ(wiWaitContinuous(200, &frames, &dropped, heardLeft.data(), heardRight.data()), 0);
        for (int i = 0; i < frames; ++i)
            loudest = std::max({loudest, std::abs(int(heardLeft[i])), std::abs(int(heardRight[i]))});
    }
    // 0.5 FS at 8 bits: 63 counts.
    EXPECT_GE(loudest, 60);
    EXPECT_LE(loudest, 64);
    EXPECT_EQ(woStopWaveform(2, task), 0);
}

// An input that stays open records again after each stop: blocks started one after another, wiRecord, and
// continuous recordings stopped and started again.
TEST_F(SoundServer, CaptureRestartsOnAnOpenInput)
{
    ASSERT_EQ(wiOpen(2, 44100, 8), 0);
    for (int round = 0; round < 3; ++round) {
        int task = 0, frames = 0;
        ASSERT_EQ(wiStart(kBlockFrames, &task), 0);
        short done = 0;
        const auto end = Clock::now() + 3s;
        while (!done && Clock::now() < end) {
            ASSERT_EQ(wiCheck(task, &frames, &done), 0);
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_EQ(frames, kBlockFrames) << "block " << round;
        ASSERT_EQ(wiClear(task), 0);
    }
    std::vector<short> left(kBlockFrames), right(kBlockFrames);
    for (int round = 0; round < 2; ++round) {
        int frames = 0;
        EXPECT_EQ(wiRecord(kBlockFrames, &frames, left.data(), right.data()), 0) << "recording " << round;
        EXPECT_EQ(frames, kBlockFrames);
    }
    int task = 0;
    ASSERT_EQ(playCounter(8, &task), 0);
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(wiStartContinuous(kBlockFrames, 16), 0);
        CounterFollower follower(8);
        EXPECT_GE(follow(follower, 700ms), 10) << "continuous round " << round;
        EXPECT_TRUE(follower.live()) << "continuous round " << round;
        EXPECT_EQ(follower.breaks(), 0) << "continuous round " << round;
        ASSERT_EQ(wiStopContinuous(), 0);
    }
}

// The server stopped for 3 s (SIGSTOP) and continued: the recording goes on by itself, with no error and
// nothing given up on; the frames it says were dropped (when the server's catch-up outruns the queue)
// were dropped; and the counter then comes back whole.
TEST_F(SoundServer, ServerStoppedAndContinuedRecovers)
{
    int task = 0;
    CounterFollower follower(8);
    ASSERT_NO_FATAL_FAILURE(hearCounter(&task, follower));
    PipeWireRig *server = startedRig();
    ::testing::internal::CaptureStderr();
    server->pauseServer();
    int status = -1;
    follow(follower, 3s, &status);
    server->continueServer();
    EXPECT_EQ(status, 0);
    short done = 0;
    int positionBefore = 0, position = 0;
    EXPECT_EQ(woCheck(task, &positionBefore, &done), 0);
    follow(follower, 2s, &status);
    EXPECT_EQ(status, 0);
    CounterFollower after(8);
    follow(after, 1s, &status);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(linesWith(printed, "wavora:"), 0) << printed;
    EXPECT_EQ(follower.wrongDrops(), 0) << follower.wrongDrop() << "; " << follower.droppedReported()
                                        << " frames said to be dropped in all";
    EXPECT_EQ(after.droppedReported(), 0);
    EXPECT_TRUE(after.live()) << "the counter did not come back";
    EXPECT_EQ(after.breaks(), 0);
    EXPECT_GT(after.followed(), 40000);
    EXPECT_EQ(woCheck(task, &position, &done), 0);
    EXPECT_GT(position - positionBefore, 44100) << "the output did not go on";
}

// The server killed under an open input and output: each device says once that it stopped, the threads
// neither spin nor grow, and once the server is back the devices open again and the counter comes back.
TEST_F(SoundServer, ServerKilledThenBack)
{
    int task = 0;
    CounterFollower follower(8);
    ASSERT_NO_FATAL_FAILURE(hearCounter(&task, follower));
    PipeWireRig *server = startedRig();
    ::testing::internal::CaptureStderr();
    server->killServer();
    int status = 0;
    const auto killed = Clock::now();
    while (status == 0 && Clock::now() - killed < 5s) follow(follower, 100ms, &status);
    const double cpuBefore = cpuSeconds();
    const long residentBefore = residentKilobytes();
    std::this_thread::sleep_for(2s);
    const double cpu = cpuSeconds() - cpuBefore;
    const long grown = residentKilobytes() - residentBefore;
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, WaveErrDeviceStopped) << "a wait on the dead input did not fail";
    char reason[WAVORA_ERROR_TEXT_SIZE] = {};
    EXPECT_EQ(wiDeviceState(reason, sizeof reason), WaveErrDeviceStopped);
    EXPECT_EQ(std::string(reason).rfind("default: stopped (", 0), 0u) << reason;
    EXPECT_EQ(woDeviceState(reason, sizeof reason), WaveErrDeviceStopped);
    short done = 0;
    int position = -1;
    EXPECT_EQ(woCheck(task, &position, &done), WaveErrDeviceStopped);
    EXPECT_GT(position, 0);
    EXPECT_LT(cpu, 0.5) << "device threads busy while the server is gone";
    EXPECT_LT(grown, 20 * 1024) << "resident memory grew while the server is gone";
    // One line for each side.
    EXPECT_EQ(linesWith(printed, "wavora: sound device \"default\" stopped: "), 2) << printed;

    std::string error;
    ASSERT_TRUE(server->restartServer(&error)) << error;
    EXPECT_EQ(wiClose(), 0);
    EXPECT_EQ(woClear(task), 0);
    EXPECT_EQ(woClose(), 0);
    ASSERT_EQ(playCounter(8, &task), 0);
    ASSERT_NO_FATAL_FAILURE(startRecording(8));
    CounterFollower again(8);
    follow(again, 1500ms, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(wiDeviceState(reason, sizeof reason), 1) << reason;
    EXPECT_EQ(woDeviceState(reason, sizeof reason), 1) << reason;
    EXPECT_TRUE(again.live()) << "the counter did not come back after the server restarted";
    EXPECT_EQ(again.breaks(), 0);
}

// At 8 bits an output that is open with nothing to play, and one whose block has ended, plays silence
// (128), never the byte 0 a server fills a PCM that runs dry with: full negative scale.
TEST_F(SoundServer, IdleOutputIsSilentAtEightBits)
{
    ASSERT_NO_FATAL_FAILURE(startRecording(8));
    ASSERT_EQ(woOpen(2, 44100, 8), 0);
    std::vector<short> tone(kBlockFrames);
    for (int i = 0; i < kBlockFrames; ++i) tone[i] = short(i % 64 < 32 ? 50 : -50);
    int task = 0;
    std::vector<short> left(kBlockFrames), right(kBlockFrames);
    int lowest = 0, loudest = 0;
    const auto played = Clock::now() + 1s;
    const auto end = played + 1500ms;
    bool started = false;
    while (Clock::now() < end) {
        if (!started && Clock::now() >= played) {
            ASSERT_EQ(woStart(kBlockFrames, 1, tone.data(), tone.data(), &task), 0);
            started = true;
        }
        int frames = 0, dropped = 0;
        ASSERT_EQ(wiWaitContinuous(200, &frames, &dropped, left.data(), right.data()), 0);
        for (int i = 0; i < frames; ++i) {
            lowest = std::min({lowest, int(left[i]), int(right[i])});
            loudest = std::max({loudest, int(left[i]), int(right[i])});
        }
    }
    EXPECT_EQ(loudest, 50) << "the block was not heard";
    EXPECT_EQ(lowest, -50) << "something other than silence and the block was heard";
    short done = 0;
    int position = 0;
    EXPECT_EQ(woCheck(task, &position, &done), 0);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(position, kBlockFrames);
}

// With no sound card but a server behind "default", the device chosen when nothing names one is
// "default", not the loopback cable.
TEST_F(SoundServer, DefaultIsChosenWhereItOpens)
{
    if (const char *setting = std::getenv("WAVORA_DEVICE"); setting && *setting)
        GTEST_SKIP() << "WAVORA_DEVICE is set, so it makes the choice";
    ASSERT_EQ(wiSetDevice(nullptr), 0);
    ASSERT_EQ(woSetDevice(nullptr), 0);
    char input[WAVORA_DEVICE_NAME_SIZE] = {}, output[WAVORA_DEVICE_NAME_SIZE] = {};
    ASSERT_EQ(wiGetDevice(input, sizeof input), 0);
    ASSERT_EQ(woGetDevice(output, sizeof output), 0);
    EXPECT_STREQ(input, "default");
    EXPECT_STREQ(output, "default");
    EXPECT_EQ(wiOpen(2, 44100, 8), 0);
}

// A second client records from the server's default source while Wavora plays and records: both hear the
// counter, whole.
TEST_F(SoundServer, TwoClientsAtOnce)
{
    int task = 0;
    ASSERT_EQ(playCounter(16, &task), 0);
    ASSERT_NO_FATAL_FAILURE(startRecording(16));
    std::atomic<bool> done{false};
    CounterFollower other(16);
    std::thread client([&] {
        snd_pcm_t *pcm = nullptr;
        if (snd_pcm_open(&pcm, "pipewire", SND_PCM_STREAM_CAPTURE, 0) < 0) return;
        if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2, 44100, 1, 80000) == 0) {
            std::vector<short> frames(2 * 1024), left(1024), right(1024);
            while (!done.load()) {
                snd_pcm_sframes_t got = snd_pcm_readi(pcm, frames.data(), 1024);
                if (got < 0) break;
                for (snd_pcm_sframes_t i = 0; i < got; ++i) {
                    left[i] = frames[2 * i];
                    right[i] = frames[2 * i + 1];
                }
                other.block(left.data(), right.data(), int(got), 0);
            }
        }
        snd_pcm_close(pcm);
    });
    CounterFollower ours(16);
    follow(ours, 3s);
    done.store(true);
    client.join();
    EXPECT_TRUE(ours.live());
    EXPECT_EQ(ours.breaks(), 0);
    EXPECT_TRUE(other.live()) << "the second client heard no counter";
    EXPECT_EQ(other.breaks(), 0);
    EXPECT_GT(other.followed(), 2 * 44100);
}

}  // namespace
