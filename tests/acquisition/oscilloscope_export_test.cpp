// The oscilloscope's trace saved from its real panel on the loopback cable: the WAV file read back by
// Wavora (wfLoadBuffer, wfReadFrames) and by Python's wave module, the CSV parsed back to the points the
// screen draws; a frozen screen is saved as shown, not as the latest block; both kinds saved through the
// File menu alike: a name typed without an extension gets the kind's, a link keeps pointing at the file it
// names, long names fit, and a file that cannot be written (missing folder, full or read-only disk) is
// named with the system's reason in a message box while the old file stays whole; a screen longer than a
// block is saved whole, every frame as recorded.
#include "oscilloscope_fixture.h"
#include "osciloscop_export.h"
#include "rezolutie.h"
#include "save_checks.h"
#include "scratch_mount.h"
#include "ui_driver.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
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

    // Freezes a screen showing 1000 Hz and 90 Hz, played in `bits` bits, then lets silent blocks arrive
    // behind it.
    std::vector<BenchGraph::DrawnPlot> freezeAKnownTrace(int bits = BITI_ESANTION)
    {
        playSignal(sineLoop(4410, 100, 0.8), sineLoop(4410, 9, 0.5), bits);
        EXPECT_TRUE(awaitFreshOscilloscope());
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

// A block acquired at 16 bits is saved in 16 bits: signed little-endian samples, the raw values the screen
// shows as raw / 32767.
TEST_F(OscilloscopeExport, WavOfASixteenBitBlockHoldsItsSixteenBitsForPython)
{
    struct SixteenBits {
        SixteenBits()
        {
            AlegeBitii(16);
            wiClose();  // the next tick opens the input in 16 bits
        }
        ~SixteenBits()
        {
            AlegeBitii(8);
            wiClose();
        }
    } sixteenBits;
    const auto drawn = freezeAKnownTrace(16);
    ASSERT_EQ(drawn.size(), 2u);
    ASSERT_EQ(RezolutieBlocAchizitionat().biti, 16);
    const std::string path = folder + "/trace16.wav";
    ASSERT_EQ(SalveazaBlocAfisatWav(path.c_str()), 0);

    // What the file must hold: the raw values the screen shows as raw / 32767, frame by frame.
    std::vector<unsigned char> frames;
    bool finerThanEightBits = false;
    for (size_t i = 0; i < 2048; i++) {
        for (const auto &channel : drawn) {
            const auto raw = static_cast<short>(std::lround(channel.y[i] * 32767.0));
            ASSERT_DOUBLE_EQ(raw / 32767.0, channel.y[i]) << "frame " << i;
            frames.push_back(static_cast<unsigned char>(raw & 0xFF));
            frames.push_back(static_cast<unsigned char>((raw >> 8) & 0xFF));
            finerThanEightBits = finerThanEightBits || raw % 256 != 0;
        }
    }
    EXPECT_TRUE(finerThanEightBits) << "the trace holds steps no 8-bit sample has";
    EXPECT_EQ(readWithPython(path), "2 2 44100 2048\n" + hexOf(frames) + "\n");
}

TEST_F(OscilloscopeExport, FilesThatCannotBeWrittenAreRefusedWithOneLine)
{
    stopSignal();
    ASSERT_TRUE(awaitFreshOscilloscope());
    const std::string missing = folder + "/no/such/folder/trace";
    testing::internal::CaptureStderr();
    EXPECT_EQ(SalveazaBlocAfisatWav((missing + ".wav").c_str()), -1);
    EXPECT_EQ(SalveazaBlocAfisatCsv((missing + ".csv").c_str()), -1);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2) << printed;
    EXPECT_NE(printed.find("cannot save the oscilloscope trace as " + missing + ".csv: No such file"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("cannot save the oscilloscope trace as " + missing + ".wav: No such file"),
              std::string::npos)
        << "the system's reason behind Wavora's refusal: " << printed;
    EXPECT_EQ(access((missing + ".wav").c_str(), F_OK), -1);
}

// A screen longer than a block, as the time base and Roll make it.
struct LongScreen {
    const char *name;
    int timeBaseItem;
    double msPerDivision;
    int roll;
};

void PrintTo(const LongScreen &value, std::ostream *out) { *out << value.name; }

class LongScreens : public OscilloscopeExport, public ::testing::WithParamInterface<LongScreen> {
protected:
    void TearDown() override
    {
        SetCtrlVal(osciloscop, OSCILOSCOP_RULARE, 0);
        chooseTimeBase(0);
        OscilloscopeExport::TearDown();
    }
};

// A synthesised recording whose every frame tells its number (channel 1 counts to 251, channel 2 the
// rounds of channel 1, up to 241): the WAV and CSV files hold every frame of the screen drawn, each as
// recorded, in order and none missing, the CSV with each sample's time on the screen and the math trace
// (channel 1 - channel 2) beside them; frozen, they hold that screen while the recording goes on.
TEST_P(LongScreens, TraceFilesHoldEveryFrameOfTheScreen)
{
    const LongScreen &screen = GetParam();
    const int samples = static_cast<int>(std::lround(screen.msPerDivision / 1000.0 * 10 * RATA_ESANTIONARE));
    ASSERT_GT(samples, LUNGIME_BLOC);
    chooseTimeBase(screen.timeBaseItem);
    SetCtrlVal(osciloscop, OSCILOSCOP_RULARE, screen.roll);
    SetCtrlVal(osciloscop, OSCILOSCOP_MATH_OPERATIE, 2);
    displayNow();  // the recording is kept from the first screen at this time base

    // Untriggered, screens follow one another from frame 0 of the count; rolling, the screen ends at the
    // latest frame. The recording ends with the block that makes a whole screen.
    const double first = static_cast<double>(numarBlocuriAchizitionate) * LUNGIME_BLOC;
    const double screenStart = std::ceil(first / samples) * samples;
    const int blocks = static_cast<int>(std::ceil((screenStart + samples - first) / LUNGIME_BLOC));
    const int frozenBlocks = 3;
    std::vector<double> left(static_cast<size_t>(blocks + frozenBlocks) * LUNGIME_BLOC);
    std::vector<double> right(left.size());
    for (size_t i = 0; i < left.size(); i++) {
        left[i] = (static_cast<double>(i % 251) - 125.0) / 127.0;
        right[i] = (static_cast<double>(i / 251 % 241) - 120.0) / 127.0;
    }
    for (int block = 0; block < blocks; block++)
        takeBlock(left, right, block);
    displayNow();
    const auto drawn = plots();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_LT(drawn[0].x.size(), static_cast<size_t>(samples)) << "drawn as its peak-detect envelope";
    const size_t firstFrame = screen.roll ? static_cast<size_t>(blocks) * LUNGIME_BLOC - samples
                                          : static_cast<size_t>(screenStart - first);
    uitest::click(osciloscop, OSCILOSCOP_ASC_ECRAN);
    for (int block = blocks; block < blocks + frozenBlocks; block++)
        takeBlock(left, right, block);
    displayNow();

    const std::string wav = folder + "/screen.wav";
    const std::string csv = folder + "/screen.csv";
    ASSERT_EQ(SalveazaBlocAfisatWav(wav.c_str()), 0);
    ASSERT_EQ(SalveazaBlocAfisatCsv(csv.c_str()), 0);
    uitest::click(osciloscop, OSCILOSCOP_ASC_ECRAN);

    int channels = 0, rate = 0, bits = 0, frames = 0;
    unsigned int bytesRead = 0;
    std::vector<unsigned char> data(2 * static_cast<size_t>(samples) + 16);
    ASSERT_EQ(wfReadFrames(wav.c_str(), &channels, &rate, &bits, &frames, data.data(), unsigned(data.size()),
                           &bytesRead), 0);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(bits, 8);
    ASSERT_EQ(frames, samples);
    ASSERT_EQ(bytesRead, 2u * samples);
    for (size_t k = 0; k < static_cast<size_t>(samples); k++) {
        ASSERT_EQ(data[2 * k] - 128, std::lround(left[firstFrame + k] * 127.0)) << "frame " << k;
        ASSERT_EQ(data[2 * k + 1] - 128, std::lround(right[firstFrame + k] * 127.0)) << "frame " << k;
    }

    const CsvTable table = readCsv(csv);
    EXPECT_EQ(table.header, "time (s),channel 1 (FS),channel 2 (FS),math channel 1 - channel 2 (FS)");
    ASSERT_EQ(table.rows.size(), static_cast<size_t>(samples));
    for (size_t k = 0; k < table.rows.size(); k++) {
        const auto &row = table.rows[k];
        ASSERT_EQ(row.size(), 4u) << "row " << k;
        ASSERT_NEAR(row[0], k / RATA_ESANTIONARE, 1e-8) << "row " << k;  // nine digits
        ASSERT_NEAR(row[1], left[firstFrame + k], 1e-8) << "row " << k;
        ASSERT_NEAR(row[2], right[firstFrame + k], 1e-8) << "row " << k;
        ASSERT_NEAR(row[3], left[firstFrame + k] - right[firstFrame + k], 1e-8) << "row " << k;
    }
    // The screen's last point is its last sample, drawn at its time (in s at these time bases).
    EXPECT_NEAR(table.rows.back()[0], drawn[0].x.back(), 1e-8);
    EXPECT_NEAR(table.rows.back()[1], drawn[0].y.back(), 1e-8);
}

INSTANTIATE_TEST_SUITE_P(TimeBases, LongScreens,
                         ::testing::Values(LongScreen{"HundredMsPerDivision", 11, 100.0, 0},
                                           LongScreen{"OneSecondPerDivision", 14, 1000.0, 0},
                                           LongScreen{"HundredMsPerDivisionRolling", 11, 100.0, 1}),
                         [](const ::testing::TestParamInfo<LongScreen> &info) { return std::string(info.param.name); });

// The two kinds of trace file, as the File menu saves them.
struct TraceKind {
    const char *name;
    int menuIndex;
    const char *extension;
    int (*save)(const char *path);
};

const TraceKind kWav{"Wav", 0, ".wav", SalveazaBlocAfisatWav};
const TraceKind kCsv{"Csv", 1, ".csv", SalveazaBlocAfisatCsv};

void PrintTo(const TraceKind &value, std::ostream *out) { *out << value.name; }

using testsupport::contentsOf;
using testsupport::namesIn;

// A whole trace file of its kind: the block's 2048 frames.
::testing::AssertionResult isWholeTrace(const TraceKind &kind, const std::string &path)
{
    if (kind.menuIndex == kCsv.menuIndex) {
        const CsvTable table = readCsv(path);
        if (table.header != "time (s),channel 1 (FS),channel 2 (FS)" || table.rows.size() != 2048u)
            return ::testing::AssertionFailure() << path << ": " << table.rows.size() << " rows";
        return ::testing::AssertionSuccess();
    }
    int channels = 0, rate = 0, bits = 0, frames = 0;
    unsigned int bytesRead = 0;
    const int status = wfReadFrames(path.c_str(), &channels, &rate, &bits, &frames, nullptr, 0, &bytesRead);
    if (status != 0 || frames != 2048 || channels != 2)
        return ::testing::AssertionFailure() << path << ": status " << status << ", " << frames << " frames";
    return ::testing::AssertionSuccess();
}

// A trace on the screen, to be saved.
class TraceSaving : public OscilloscopeExport {
protected:
    void SetUp() override
    {
        OscilloscopeExport::SetUp();
        stopSignal();
        ASSERT_TRUE(awaitFreshOscilloscope());
    }

    // Saves through the File menu, the file dialog answered with `typed`: the failure's message box text.
    static QString saveFromTheMenu(const TraceKind &kind, const QString &typed)
    {
        auto *bar = uitest::panelWindow(osciloscop)->findChild<QMenuBar *>();
        if (!bar)
            return "no menu";
        QAction *command = bar->actions()[0]->menu()->actions()[kind.menuIndex];
        return uitest::answerFileDialog([command] { command->trigger(); }, typed);
    }
};

class TraceFiles : public TraceSaving, public ::testing::WithParamInterface<TraceKind> {};

TEST_P(TraceFiles, ANameTypedWithoutAnExtensionGetsTheKindsOwn)
{
    const TraceKind &kind = GetParam();
    EXPECT_EQ(saveFromTheMenu(kind, QString::fromStdString(folder + "/trace")), "");
    EXPECT_TRUE(isWholeTrace(kind, folder + "/trace" + kind.extension));
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{std::string("trace") + kind.extension});
}

TEST_P(TraceFiles, ALinkStaysAndTheFileItNamesIsReplaced)
{
    const TraceKind &kind = GetParam();
    const std::string real = folder + "/real" + kind.extension;
    std::ofstream(real) << "the old file\n";
    std::filesystem::create_directory(folder + "/links");
    const std::string link = folder + "/links/link" + kind.extension;
    std::filesystem::create_symlink(std::string("../real") + kind.extension, link);
    ASSERT_EQ(kind.save(link.c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), std::string("../real") + kind.extension);
    EXPECT_TRUE(isWholeTrace(kind, real)) << "the file the link names holds the new trace";
    EXPECT_EQ(namesIn(folder + "/links"), std::vector<std::string>{std::string("link") + kind.extension});
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"links", std::string("real") + kind.extension}));
}

TEST_P(TraceFiles, NamesUpToTheLongestAFolderTakesAreSaved)
{
    const TraceKind &kind = GetParam();
    for (std::size_t length : {250, NAME_MAX}) {
        const std::string path = folder + "/" + std::string(length - 4, 't') + kind.extension;
        EXPECT_EQ(kind.save(path.c_str()), 0) << length << " bytes";
        EXPECT_EQ(kind.save(path.c_str()), 0) << "over it, " << length << " bytes";
        EXPECT_TRUE(isWholeTrace(kind, path));
        std::filesystem::remove(path);
    }
    EXPECT_TRUE(namesIn(folder).empty()) << "no temporary left";
}

INSTANTIATE_TEST_SUITE_P(Kinds, TraceFiles, ::testing::Values(kWav, kCsv),
                         [](const ::testing::TestParamInfo<TraceKind> &info) { return std::string(info.param.name); });

// A disk a save cannot write to, and the system's reason for it.
struct Disk {
    const char *name;
    bool ownFileSystem;  // a small tmpfs of the test's own, holding an older trace
    bool readOnly;
    const char *reason;
};

void PrintTo(const Disk &value, std::ostream *out) { *out << value.name; }

const Disk kMissingFolder{"MissingFolder", false, false, "No such file or directory"};
const Disk kFullDisk{"FullDisk", true, false, "No space left on device"};
const Disk kReadOnlyDisk{"ReadOnlyDisk", true, true, "Read-only file system"};

class TraceFailures : public TraceSaving, public ::testing::WithParamInterface<std::tuple<TraceKind, Disk>> {
protected:
    const TraceKind &kind() const { return std::get<0>(GetParam()); }
    const Disk &disk() const { return std::get<1>(GetParam()); }
};

TEST_P(TraceFailures, NameTheFileAndTheReasonInAMessageBoxAndKeepTheOldFile)
{
    std::unique_ptr<testsupport::ScratchMount> mounted;
    std::string target = folder + "/no/such/folder/trace" + kind().extension;
    std::string before;
    if (disk().ownFileSystem) {
        mounted = std::make_unique<testsupport::ScratchMount>(1 << 20);
        if (!mounted->problem().empty())
            GTEST_SKIP() << mounted->problem();
        target = mounted->path(std::string("trace") + kind().extension);
        std::ofstream(target) << "the old file\n";
        before = contentsOf(target);
        ASSERT_TRUE(mounted->fill());
        if (disk().readOnly) {
            ASSERT_TRUE(mounted->makeReadOnly());
        }
    }
    testing::internal::CaptureStderr();
    const QString shown = saveFromTheMenu(kind(), QString::fromStdString(target));
    const std::string printed = testing::internal::GetCapturedStderr();

    const std::string line = "cannot save the oscilloscope trace as " + target + ": " + disk().reason;
    EXPECT_EQ(shown.toStdString(), "C" + line.substr(1) + ".");
    EXPECT_EQ(printed, "bench: " + line + "\n");
    if (mounted) {
        EXPECT_EQ(contentsOf(target), before) << "the old file, untouched";
        EXPECT_EQ(namesIn(mounted->path("")), (std::vector<std::string>{".filler", std::string("trace") + kind().extension}))
            << "no temporary left";
    } else {
        EXPECT_TRUE(namesIn(folder).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(KindsAndDisks, TraceFailures,
                         ::testing::Combine(::testing::Values(kWav, kCsv),
                                            ::testing::Values(kMissingFolder, kFullDisk, kReadOnlyDisk)),
                         [](const ::testing::TestParamInfo<std::tuple<TraceKind, Disk>> &info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

}  // namespace
