// A WAV file as the function generator's waveform, on the real panel and heard on the loopback cable: the
// file's first channel is one period, resampled to the channel's whole periods and scaled by its
// amplitude; files the generator cannot use are refused with the reason on the panel and one stderr line,
// and the channel keeps what it had.
#include "forma_wav.h"
#include "generation_fixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <cstdint>
#include <fstream>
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
    // The header still announces 64 data bytes, but only 44 are left.
    cut.resize(cut.size() - 20);
    const std::string text = "time (s),channel 1 (FS),channel 2 (FS)\n0,0,0\n";
    // Each file has one defect. The 24-bit one holds 63 bytes, 21 whole frames of 3, so it is
    // refused for its sample size and not for a broken frame.
    return {
        {"Missing", {}, "the file cannot be opened"},
        {"NotAWavFile", std::vector<unsigned char>(text.begin(), text.end()), "not a WAV file"},
        {"FloatingPoint", WavBytes(3, 1, 32, someData), "not a PCM WAV file (compressed or floating-point samples)"},
        {"TwentyFourBit", WavBytes(1, 1, 24, std::vector<unsigned char>(63, 1)), "24-bit samples (8 or 16 bits only)"},
        {"NoSamples", WavBytes(1, 2, 16, {}), "no samples"},
        {"CutShort", cut, "the file is cut short"},
    };
}

// The case's name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Files, UnusableWavFiles, ::testing::ValuesIn(unusableFiles()),
                         [](const ::testing::TestParamInfo<UnusableFile> &info) { return std::string(info.param.name); });

}  // namespace
