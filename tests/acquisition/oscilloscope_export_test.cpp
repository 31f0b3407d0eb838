// The oscilloscope's trace saved from its real panel on the loopback cable: the WAV file read back by
// Wavora (wfLoadBuffer, wfReadFrames) and by Python's wave module, the CSV parsed back to the points the
// screen draws; a frozen screen is saved as shown, not as the latest block; unwritable files are refused.
#include "oscilloscope_fixture.h"
#include "osciloscop_export.h"
#include "ui_driver.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using namespace acquisition;

// What Python's wave module reads: "channels sample-width rate frames" then the frames in hex.
std::string readWithPython(const std::string &path)
{
    // The path reaches the shell unquoted, so it must hold no spaces or special characters; the
    // mkdtemp folder and the fixed file names meet that.
    const std::string command = std::string(PYTHON3_EXECUTABLE) +
                                " -c 'import sys, wave\n"
                                "w = wave.open(sys.argv[1], \"rb\")\n"
                                "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())\n"
                                "print(w.readframes(w.getnframes() + 10).hex())' " +
                                path;
    // If the pipe cannot be opened the result stays empty, which fails the caller's comparison.
    std::string output;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t count = 0;
        // One read is not enough: 2048 stereo 8-bit frames are 4096 bytes, thus 8192 hex digits,
        // twice the buffer. Appending by count also avoids needing a terminator.
        while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, count);
        pclose(pipe);
    }
    return output;
}

std::string hexOf(const std::vector<unsigned char> &bytes)
{
    std::string text;
    // Two digits and the terminating null. The %02x keeps leading zeros, so byte 10 becomes "0a",
    // just as Python's hex() writes it.
    char digits[3];
    for (unsigned char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

class OscilloscopeExport : public Oscilloscope {
protected:
    void SetUp() override
    {
        Oscilloscope::SetUp();
        // A writable array, not a pointer to a literal, because mkdtemp replaces the X characters
        // in place; folder then takes the resulting name.
        char pattern[] = "/tmp/bench-export-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        std::system(("rm -rf '" + folder + "'").c_str());
        Oscilloscope::TearDown();
    }

    // Freezes a screen showing 1000 Hz and 90 Hz, then lets silent blocks arrive behind it.
    std::vector<BenchGraph::DrawnPlot> freezeAKnownTrace()
    {
        // The helper returns a value, so it can use only EXPECT checks; gtest's ASSERT macros need
        // a void function. Callers therefore check the number of plots before indexing them.
        playSignal(sineLoop(4410, 100, 0.8), sineLoop(4410, 9, 0.5));
        EXPECT_TRUE(awaitFreshOscilloscope());
        // The order matters: the screen is frozen while the tones are still showing, and only then
        // does the signal stop. The blocks and the display awaited next give a save that took the
        // latest block, or a screen that ignored the freeze, the chance to show silence.
        uitest::click(osciloscop, OSCILOSCOP_ASC_ECRAN);
        stopSignal();
        EXPECT_TRUE(awaitBlocks(3));
        EXPECT_TRUE(awaitOscilloscopeDisplays(1));
        return plots();
    }

    std::string folder;
};

TEST_F(OscilloscopeExport, FileMenuOffersWavCsvAndCalibrationBeforeThePictureAndReadouts)
{
    auto *bar = uitest::panelWindow(osciloscop)->findChild<QMenuBar *>();
    ASSERT_NE(bar, nullptr);
    const QList<QAction *> actions = bar->actions()[0]->menu()->actions();
    // Fatal, because the checks below index up to action 3.
    ASSERT_GE(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), "Save trace as &WAV…");
    EXPECT_EQ(actions[1]->text(), "Save trace as CS&V…");
    EXPECT_EQ(actions[2]->text(), "C&alibration…");
    EXPECT_TRUE(actions[3]->isSeparator());
}

TEST_F(OscilloscopeExport, CsvHoldsTheFrozenTraceAsDrawn)
{
    const auto drawn = freezeAKnownTrace();
    ASSERT_EQ(drawn.size(), 2u);
    ASSERT_EQ(drawn[0].y.size(), 2048u);
    const std::string path = folder + "/trace.csv";
    ASSERT_EQ(SalveazaBlocAfisatCsv(path.c_str()), 0);

    const CsvTable table = readCsv(path);
    EXPECT_EQ(table.header, "time (s),channel 1 (FS),channel 2 (FS)");
    ASSERT_EQ(table.rows.size(), 2048u);
    for (size_t i = 0; i < table.rows.size(); i++) {
        ASSERT_EQ(table.rows[i].size(), 3u) << "row " << i;
        ASSERT_NEAR(table.rows[i][0], drawn[0].x[i] / 1000.0, 1e-10) << "row " << i;  // the screen is in ms
        ASSERT_NEAR(table.rows[i][1], drawn[0].y[i], 1e-8) << "row " << i;
        ASSERT_NEAR(table.rows[i][2], drawn[1].y[i], 1e-8) << "row " << i;
    }
    // A period of 44.1 frames fits about 46.4 times into 2048 frames, and the count comes to 47;
    // silence could not give that.
    EXPECT_EQ(periodsOf(drawn[0].y), 47) << "the frozen 1000 Hz, not the silence behind it";
}

TEST_F(OscilloscopeExport, WavIsTheFrozenBlockInItsOwnFormatForWavoraAndPython)
{
    const auto drawn = freezeAKnownTrace();
    ASSERT_EQ(drawn.size(), 2u);
    const std::string path = folder + "/trace.wav";
    ASSERT_EQ(SalveazaBlocAfisatWav(path.c_str()), 0);

    int channels = 0, rate = 0, bits = 0, frames = 0;
    unsigned int bytesRead = 0;
    // The block needs 2048 frames x 2 channels x 1 byte = 4096 bytes. The 16 spare bytes let a
    // file with surplus data show up as a larger bytesRead.
    std::vector<unsigned char> data(4096 + 16);
    ASSERT_EQ(wfReadFrames(path.c_str(), &channels, &rate, &bits, &frames, data.data(), unsigned(data.size()),
                           &bytesRead), 0);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(frames, 2048);
    ASSERT_EQ(bytesRead, 4096u);
    // Drops the spare bytes, so that the hex compared with Python's at the end covers the file's
    // samples alone.
    data.resize(bytesRead);
    for (size_t i = 0; i < 2048; i++) {
        // Samples are unsigned with 128 as zero and 127 steps to full scale: 255 reads as 1.0 and
        // 128 as 0.0. Channels alternate, channel 1 at even offsets and channel 2 at odd ones.
        ASSERT_DOUBLE_EQ((data[2 * i] - 128) / 127.0, drawn[0].y[i]) << "frame " << i;
        ASSERT_DOUBLE_EQ((data[2 * i + 1] - 128) / 127.0, drawn[1].y[i]) << "frame " << i;
    }

    // The output device loads it ready to play, as any file of the block's format.
    ASSERT_EQ(woOpen(2, 44100, 8), 0);
    // Cleared so that the values left by wfReadFrames cannot satisfy the checks on wfLoadBuffer.
    channels = rate = bits = frames = 0;
    EXPECT_EQ(wfLoadBuffer(path.c_str(), &channels, &rate, &bits, &frames), 0);
    woClose();
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(frames, 2048);

    // Python reports the sample width in bytes, hence 1 for 8 bits, and each print ends its line
    // with a newline.
    EXPECT_EQ(readWithPython(path), "2 1 44100 2048\n" + hexOf(data) + "\n");
}

TEST_F(OscilloscopeExport, FilesThatCannotBeWrittenAreRefusedWithOneLine)
{
    // A fresh display comes first so that there is a block to save, leaving the path as the reason
    // for refusal.
    stopSignal();
    ASSERT_TRUE(awaitFreshOscilloscope());
    // The parent folders do not exist, so creating either file fails whatever the user's
    // permissions.
    const std::string missing = folder + "/no/such/folder/trace";
    testing::internal::CaptureStderr();
    EXPECT_EQ(SalveazaBlocAfisatWav((missing + ".wav").c_str()), -1);
    EXPECT_EQ(SalveazaBlocAfisatCsv((missing + ".csv").c_str()), -1);
    const std::string printed = testing::internal::GetCapturedStderr();
    // Two refusals, one newline each; the searches below then tie each message to its own path and
    // reason.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2) << printed;
    EXPECT_NE(printed.find("cannot save the oscilloscope trace as " + missing + ".csv: No such file"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("cannot save the oscilloscope trace as " + missing +
                           ".wav: the file cannot be written (cannot create the WAV file)"),
              std::string::npos)
        << "Wavora's refusal in words: " << printed;
    // The refused save must not leave a file behind either.
    EXPECT_EQ(access((missing + ".wav").c_str(), F_OK), -1);
}

}  // namespace
