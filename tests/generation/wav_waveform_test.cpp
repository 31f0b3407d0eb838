// A WAV file as the function generator's waveform, on the real panel and heard on the loopback cable: the
// file's first channel is one period, resampled to the channel's whole periods and scaled by its
// amplitude; files the generator cannot use are refused with the reason on the panel and one stderr line,
// and the channel keeps what it had.
#include "forma_wav.h"
#include "generation_fixture.h"
#include "rezolutie.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace generation_test;

namespace {

// Each test starts from the same state: both channels a full-scale sine at one step, which is one
// period per buffer, and a new temporary folder that TearDown removes with its files.
class WavWaveform : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenPanel(generator, "generator.uir");
        // A fatal failure inside OpenPanel only leaves that helper, so without this check the
        // setup would go on with an unusable panel.
        if (HasFatalFailure())
            return;
        // A writable array, because mkdtemp replaces the X's in place and the folder's name is
        // read back from it.
        char pattern[] = "/tmp/bench-waveform-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        PickItem(generator, GENERATOR_TIP_SEMNAL_CANAL1, SEMNAL_SINUS);
        PickItem(generator, GENERATOR_TIP_SEMNAL_CANAL2, SEMNAL_SINUS);
        TypeAndCommit(generator, GENERATOR_AMPLITUDINE_CANAL1, 1.0);
        TypeAndCommit(generator, GENERATOR_AMPLITUDINE_CANAL2, 1.0);
        TypeAndCommit(generator, GENERATOR_FRECVENTA_CANAL1, Step);
        TypeAndCommit(generator, GENERATOR_FRECVENTA_CANAL2, Step);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when there may be no panel to close.
        if (generator > 0)
            uitest::click(generator, GENERATOR_ON_OFF);
        std::system(("rm -rf '" + folder + "'").c_str());
    }

    std::string WriteBytes(const std::string &name, const std::vector<unsigned char> &bytes)
    {
        const std::string path = folder + "/" + name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                    std::streamsize(bytes.size()));
        return path;
    }

    std::string folder;
};

// A PCM header of any format tag and sample size, followed by `data`.
std::vector<unsigned char> WavBytes(int tag, int channels, int bits, const std::vector<unsigned char> &data)
{
    std::vector<unsigned char> b;
    auto text = [&](const char *four) { b.insert(b.end(), four, four + 4); };
    // Little-endian, as RIFF requires: 44100 is 0xAC44 and is written as 44 AC 00 00.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; i++)
            b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto u16 = [&](int v) {
        b.push_back(static_cast<unsigned char>(v & 0xFF));
        b.push_back(static_cast<unsigned char>(v >> 8));
    };
    // Bytes per frame: 4 for stereo 16-bit, which makes the byte rate 176400.
    const int align = channels * bits / 8;
    text("RIFF");
    // Counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk, 8 of the data
    // chunk's header, then the data. 64 data bytes give 100.
    u32(static_cast<std::uint32_t>(36 + data.size()));
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(tag);
    u16(channels);
    u32(44100);
    u32(static_cast<std::uint32_t>(44100 * align));
    u16(align);
    u16(bits);
    text("data");
    u32(static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

TEST_F(WavWaveform, FileMenuLoadsEitherChannel)
{
    auto *bar = uitest::panelWindow(generator)->findChild<QMenuBar *>();
    ASSERT_NE(bar, nullptr);
    const QList<QAction *> actions = bar->actions()[0]->menu()->actions();
    // Fatal, because the next lines index the first two entries.
    ASSERT_GE(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "Load channel &1 waveform from WAV…");
    EXPECT_EQ(actions[1]->text(), "Load channel &2 waveform from WAV…");
}

TEST_F(WavWaveform, FileOfOneBlockAtOnePeriodPlaysSampleForSample)
{
    // Stereo 8-bit: a ramp on the left, which channel 1 takes; the right channel is not used.
    std::vector<unsigned char> frames(2 * N);
    for (int i = 0; i < N; i++) {
        frames[2 * i] = static_cast<unsigned char>(i % 256);
        // A constant, so taking the wrong channel would show as a flat line instead of a ramp.
        frames[2 * i + 1] = 200;
    }
    const std::string path = folder + "/ramp.wav";
    ASSERT_EQ(wfSaveFrames(path.c_str(), 2, 44100, 8, frames.data(), unsigned(frames.size())), 0);
    ASSERT_EQ(IncarcaFormaWav(1, path.c_str()), 0);
    // Loading also selects the "WAV file" item; the test does not pick it.
    EXPECT_EQ(Value(generator, GENERATOR_TIP_SEMNAL_CANAL1), SEMNAL_FISIER);
    EXPECT_EQ(LabelText(generator, GENERATOR_FISIER_CANAL1), "ramp.wav: 2048 frames as one period");

    // The frequency is still one step from SetUp, so 2048 frames fall on 2048 samples and nothing
    // is interpolated.
    TypeAndCommit(generator, GENERATOR_AMPLITUDINE_CANAL1, 0.5);
    uitest::click(generator, GENERATOR_START_STOP);
    // 8-bit samples are unsigned around 128. Byte 0 gives 0.5 * -128 / 127, about -0.504, and byte
    // 255 gives 0.5.
    for (int i = 0; i < N; i++)
        ASSERT_NEAR(bufferGenerareCanal1[i], 0.5 * (i % 256 - 128) / 127.0, Tolerance) << i;
    EXPECT_TRUE(HearsLoop(Record(), bufferGenerareCanal1, bufferGenerareCanal2));
}

// At 16 bits a 16-bit file plays every one of its bits: each sample read as raw / 32767 comes back from
// trunc(x * 32767) as the same raw value.
TEST_F(WavWaveform, SixteenBitFilePlayedAtSixteenBitsKeepsEverySample)
{
    struct SixteenBits {
        SixteenBits() { AlegeBitii(16); }
        ~SixteenBits() { AlegeBitii(8); }
    } sixteenBits;
    // Every step of the 16 bits in turn, both ends of the range included.
    std::vector<short> samples(N);
    for (int i = 0; i < N; i++)
        samples[i] = static_cast<short>((i * 40503 + 7) % 65536 - 32768);
    samples[1] = 32767;
    samples[2] = -32768;
    std::vector<unsigned char> bytes(2 * N);
    woFromBuffers(samples.data(), nullptr, bytes.data(), N, 1, 16);
    const std::string path = folder + "/sixteen.wav";
    ASSERT_EQ(wfSaveFrames(path.c_str(), 1, 44100, 16, bytes.data(), unsigned(bytes.size())), 0);
    ASSERT_EQ(IncarcaFormaWav(1, path.c_str()), 0);
    uitest::click(generator, GENERATOR_START_STOP);

    wiOpen(2, 44100, 16);
    Block heard{std::vector<short>(N), std::vector<short>(N)};
    int frames = 0;
    ASSERT_EQ(wiRecord(N, &frames, heard.left.data(), heard.right.data()), 0);
    wiClose();
    bool found = false;
    for (int offset = 0; offset < N && !found; offset++) {
        found = true;
        for (int i = 0; i < N && found; i++)
            found = heard.left[i] == samples[(i + offset) % N];
    }
    EXPECT_TRUE(found) << "channel 1 heard is the file's samples, every bit of them, from some frame on";
}

TEST_F(WavWaveform, OnePeriodFileIsResampledToTheChannelsWholePeriods)
{
    // One period of a sine in 441 mono 16-bit frames, played at 1000 Hz: 47 periods in the buffer.
    std::vector<unsigned char> frames;
    for (int i = 0; i < 441; i++) {
        const auto sample = static_cast<std::int16_t>(std::lround(32767 * std::sin(2 * M_PI * i / 441.0)));
        frames.push_back(static_cast<unsigned char>(sample & 0xFF));
        frames.push_back(static_cast<unsigned char>((sample >> 8) & 0xFF));
    }
    const std::string path = folder + "/sine.wav";
    ASSERT_EQ(wfSaveFrames(path.c_str(), 1, 44100, 16, frames.data(), unsigned(frames.size())), 0);
    ASSERT_EQ(IncarcaFormaWav(2, path.c_str()), 0);
    EXPECT_EQ(Value(generator, GENERATOR_TIP_SEMNAL_CANAL2), SEMNAL_FISIER);
    // Quantised up to 47 periods. The buffer then moves 47 * 441 / 2048, about 10.12 frames per
    // sample, so most samples fall between two frames and the file is passed through 47 times.
    TypeAndCommit(generator, GENERATOR_FRECVENTA_CANAL2, 1000.0);

    uitest::click(generator, GENERATOR_START_STOP);
    // Linear interpolation between samples 1/441 of a period apart: within 3e-5 of the sine.
    for (int i = 0; i < N; i++)
        ASSERT_NEAR(bufferGenerareCanal2[i], std::sin(2 * M_PI * 47 * i / 2048.0), 1e-4) << i;
    const Block heard = Record();
    EXPECT_TRUE(HearsLoop(heard, bufferGenerareCanal1, bufferGenerareCanal2));
    // The analyser's view of what is heard: the peak on bin 47.
    const std::vector<double> power = PowerSpectrum(heard.right);
    // The search skips bin 0, the constant part, but the distance is still taken from the start,
    // so the result is the bin number itself.
    EXPECT_EQ(std::max_element(power.begin() + 1, power.end()) - power.begin(), 47);
}

// Mono 16-bit frames all at one level.
std::vector<unsigned char> Level16(int frames, std::int16_t level)
{
    std::vector<unsigned char> bytes;
    for (int i = 0; i < frames; i++) {
        bytes.push_back(static_cast<unsigned char>(level & 0xFF));
        bytes.push_back(static_cast<unsigned char>((level >> 8) & 0xFF));
    }
    return bytes;
}

TEST_F(WavWaveform, FileReplacedWhileLoadsGoOnIsTakenWholeFromOneVersion)
{
    // Two versions of one file, swapped in under its name as fast as a rename goes while the panel loads
    // it again and again: every load takes one version whole, its frame count and its samples, and never
    // refuses a file that was valid all along.
    const std::string small = folder + "/small.wav", large = folder + "/large.wav";
    ASSERT_EQ(wfSaveFrames(small.c_str(), 1, 44100, 16, Level16(1000, 16384).data(), 2000), 0);
    ASSERT_EQ(wfSaveFrames(large.c_str(), 1, 44100, 16, Level16(3000, -16384).data(), 6000), 0);
    const std::string path = folder + "/waveform.wav", staged = folder + "/staged.wav";
    ASSERT_EQ(link(small.c_str(), path.c_str()), 0);

    // Swaps the versions in until destroyed, also when an assertion below ends the test early.
    struct Replacer {
        std::atomic<bool> stop{false};
        std::thread thread;
        ~Replacer()
        {
            stop = true;
            thread.join();
        }
    } replacer;
    replacer.thread = std::thread([&] {
        for (int i = 0; !replacer.stop; i++) {
            if (link((i % 2 ? small : large).c_str(), staged.c_str()) == 0)
                std::rename(staged.c_str(), path.c_str());
        }
    });
    double buffer[N];
    for (int load = 0; load < 3000; load++) {
        ASSERT_EQ(IncarcaFormaWav(1, path.c_str()), 0) << "load " << load << ": "
                                                       << LabelText(generator, GENERATOR_FISIER_CANAL1);
        const std::string label = LabelText(generator, GENERATOR_FISIER_CANAL1);
        const bool isSmall = label == "waveform.wav: 1000 frames as one period";
        ASSERT_TRUE(isSmall || label == "waveform.wav: 3000 frames as one period") << label;
        PregatesteFormaWav(1, 1.0, 1, buffer);
        for (int i = 0; i < N; i++)
            ASSERT_EQ(buffer[i], (isSmall ? 16384 : -16384) / 32767.0) << "load " << load << ", sample " << i;
    }
}

TEST_F(WavWaveform, WideFloatingPointAndExtensibleFilesPlayTheirFirstChannel)
{
    // Files as sox writes them from 32-bit floats: three channels of 24 or 32 bits (the extensible layout)
    // and floating point. Channel 1 takes the first channel, one period of 2048 frames, sample for sample.
    std::vector<float> levels;
    for (int i = 0; i < N; i++)
        levels.insert(levels.end(), {float(0.8 * std::sin(2 * M_PI * 3 * i / N)), 0.5f, -0.25f});
    const std::string raw = folder + "/levels.f32";
    std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char *>(levels.data()),
                                               std::streamsize(levels.size() * sizeof(float)));
    for (const char *encoding : {"-e signed-integer -b 24", "-e signed-integer -b 32", "-e floating-point -b 32"}) {
        SCOPED_TRACE(encoding);
        const std::string path = folder + "/wide.wav";
        const std::string sox = std::string("sox -D -t raw -r 44100 -e floating-point -b 32 -c 3 -L '") + raw +
                                "' " + encoding + " '" + path + "'";
        ASSERT_EQ(std::system(sox.c_str()), 0) << sox;
        ASSERT_EQ(IncarcaFormaWav(1, path.c_str()), 0) << LabelText(generator, GENERATOR_FISIER_CANAL1);
        EXPECT_EQ(LabelText(generator, GENERATOR_FISIER_CANAL1), "wide.wav: 2048 frames as one period");
        uitest::click(generator, GENERATOR_START_STOP);
        for (int i = 0; i < N; i++)
            ASSERT_NEAR(bufferGenerareCanal1[i], levels[3 * size_t(i)], 1e-6) << i;
        EXPECT_TRUE(HearsLoop(Record(), bufferGenerareCanal1, bufferGenerareCanal2));
        uitest::click(generator, GENERATOR_START_STOP);
    }
}

struct UnusableFile {
    const char *name;
    std::vector<unsigned char> bytes;  // empty: no file at all
    const char *reason;
};

void PrintTo(const UnusableFile &file, std::ostream *out) { *out << file.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base next
// to the one from WavWaveform.
class UnusableWavFiles : public WavWaveform, public ::testing::WithParamInterface<UnusableFile> {};

TEST_P(UnusableWavFiles, AreRefusedWithTheReasonAndTheChannelKeepsItsWaveform)
{
    const UnusableFile &file = GetParam();
    const std::string path = file.bytes.empty() ? folder + "/absent.wav" : WriteBytes("bad.wav", file.bytes);
    // A triangle, not the sine from SetUp, so a channel that fell back to a sine would be noticed.
    PickItem(generator, GENERATOR_TIP_SEMNAL_CANAL1, SEMNAL_TRIUNGHI);

    testing::internal::CaptureStderr();
    EXPECT_EQ(IncarcaFormaWav(1, path.c_str()), -1);
    const std::string printed = testing::internal::GetCapturedStderr();
    // The whole captured text is compared, so an extra line on stderr fails as well.
    EXPECT_EQ(printed, "bench: cannot use " + path + " as the channel 1 waveform: " + file.reason + "\n");
    EXPECT_EQ(LabelText(generator, GENERATOR_FISIER_CANAL1), std::string("Refused ") +
                                                      (file.bytes.empty() ? "absent.wav" : "bad.wav") + ": " +
                                                      file.reason);
    EXPECT_EQ(Value(generator, GENERATOR_TIP_SEMNAL_CANAL1), SEMNAL_TRIUNGHI);
    uitest::click(generator, GENERATOR_START_STOP);
    for (int i = 0; i < N; i++) {
        // Position within the period. The triangle rises from 0 to 1 at sample 512, falls to -1 at
        // sample 1536 and returns to 0.
        const double u = std::fmod(1.0 * i / 2048.0, 1.0);
        ASSERT_NEAR(bufferGenerareCanal1[i], u < 0.25 ? 4 * u : u < 0.75 ? 2 - 4 * u : 4 * u - 4, Tolerance);
    }
}

std::vector<UnusableFile> unusableFiles()
{
    const std::vector<unsigned char> someData(64, 100);
    std::vector<unsigned char> cut = WavBytes(1, 1, 8, someData);
    cut.resize(cut.size() - 20);
    const std::string text = "time (s),channel 1 (FS),channel 2 (FS)\n0,0,0\n";
    return {
        {"Missing", {}, "the file cannot be opened"},
        {"NotAWavFile", std::vector<unsigned char>(text.begin(), text.end()), "not a WAV file"},
        {"Adpcm", WavBytes(2, 1, 4, someData), "compressed samples (Microsoft ADPCM)"},
        {"ALaw", WavBytes(6, 2, 8, someData), "compressed samples (A-law)"},
        {"OtherCoding", WavBytes(0x1234, 1, 8, someData), "compressed samples (format tag 0x1234)"},
        {"FortyBitIntegers", WavBytes(1, 1, 40, std::vector<unsigned char>(60, 1)),
         "40-bit integer samples (1 to 32 bits only)"},
        {"SixteenBitFloat", WavBytes(3, 1, 16, someData), "16-bit floating-point samples (32 or 64 bits only)"},
        {"NoChannels", WavBytes(1, 0, 16, someData), "no channels"},
        {"NoSamples", WavBytes(1, 2, 16, {}), "no samples"},
        {"CutShort", cut, "the file is cut short"},
    };
}

// The case's name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Files, UnusableWavFiles, ::testing::ValuesIn(unusableFiles()),
                         [](const ::testing::TestParamInfo<UnusableFile> &info) { return std::string(info.param.name); });

}  // namespace
