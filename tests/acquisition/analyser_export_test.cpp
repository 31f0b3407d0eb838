// The analyser's spectra saved as CSV from its real panel, headless: one row per bin drawn, frequency in Hz
// and each channel in the units its graph shows (dBFS or full scale²), parsed back to the points drawn; a
// frozen channel is saved as it stands; an unwritable file is refused with one line, and from the File menu
// also in a message box naming the file and the reason.
#include "acquisition_support.h"

#include "analizor.h"
#include "analizor_export.h"
#include "general.h"
#include "synthesis.h"
#include "uitest.h"
#include "ui_driver.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

// Builds blocks of whole-period sines, passes them through the shared acquisition buffers to the
// analyser's display tick, saves the outcome with SalveazaSpectreCsv and parses the file back to
// compare it with the points on the graphs. A tick has to run before saving or reading the graphs,
// because it draws the new spectra. The panel, the buffers and the lin/log flags are globals
// shared between cases, so the fixture sets the controls and flags before each case and returns
// them to their defaults afterwards.
std::vector<double> sine(double periods, double amplitude)
{
    std::vector<double> block(LUNGIME_BLOC);
    for (int i = 0; i < LUNGIME_BLOC; i++)
        block[i] = amplitude * std::sin(2 * M_PI * periods * i / LUNGIME_BLOC);
    return block;
}

class AnalyserExport : public ::testing::Test {
protected:
    // The panel is loaded once and kept, so control values carry over from case to case unless
    // SetUp or TearDown resets them.
    static void SetUpTestSuite()
    {
        acquisition::analyserPanel();
    }

    // Channel 1 in dBFS, channel 2 on the linear power scale; the panel hidden, so only the test's ticks run.
    void SetUp() override
    {
        ASSERT_GT(analizor, 0);
        HidePanel(analizor);
        // On this control 0 means live and 1 means frozen.
        SetCtrlVal(analizor, ANALIZOR_AFIS_CANAL1, 0);
        SetCtrlVal(analizor, ANALIZOR_AFIS_CANAL2, 0);
        SetCtrlVal(analizor, ANALIZOR_DBFS_CANAL1, 1);
        SetCtrlVal(analizor, ANALIZOR_DBFS_CANAL2, 0);
        // 0 selects the logarithmic power axis and 1 the linear one; the flags are plain globals
        // that the next tick reads.
        linLogCanal1 = 0;
        linLogCanal2 = 1;
        // A writable array is needed because mkdtemp replaces the six X characters in place; the
        // finished name is then copied into folder.
        char pattern[] = "/tmp/bench-spectra-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        SetCtrlVal(analizor, ANALIZOR_AFIS_CANAL1, 0);
        SetCtrlVal(analizor, ANALIZOR_DBFS_CANAL1, 0);
        linLogCanal2 = 0;
        std::system(("rm -rf '" + folder + "'").c_str());
    }

    static void feed(const std::vector<double> &left, const std::vector<double> &right)
    {
        std::copy(left.begin(), left.end(), bufferAchizCanal1);
        std::copy(right.begin(), right.end(), bufferAchizCanal2);
        numarBlocuriAchizitionate++;
        CallTimerAfisAnalizor(analizor, ANALIZOR_TIMER_AFIS, EVENT_TIMER_TICK, nullptr, 0, 0);
    }

    // Takes the first plot, which is the live or frozen spectrum. With nothing drawn it returns an
    // empty vector, which the size checks in expectRowsAre then report.
    static std::vector<double> drawn(int graph)
    {
        const auto plots = uitest::graphPlots(analizor, graph);
        return plots.empty() ? std::vector<double>() : plots.front().y;
    }

    std::string folder;
};

void expectRowsAre(const acquisition::CsvTable &csv, const std::vector<double> &channel1, const std::vector<double> &channel2)
{
    ASSERT_EQ(csv.rows.size(), size_t(NUMAR_BINURI_AFISATE));
    ASSERT_EQ(channel1.size(), size_t(NUMAR_BINURI_AFISATE));
    ASSERT_EQ(channel2.size(), size_t(NUMAR_BINURI_AFISATE));
    for (size_t k = 0; k < csv.rows.size(); k++) {
        ASSERT_EQ(csv.rows[k].size(), 3u) << "row " << k;
        // Row k must carry the bin's own frequency: row 100 is 100 * 21.533203125 = 2153.3203125
        // Hz, so the file has to keep enough digits to read back to the same double.
        ASSERT_DOUBLE_EQ(csv.rows[k][0], k * 44100.0 / 2048.0) << "row " << k;
        ASSERT_NEAR(csv.rows[k][1], channel1[k], 1e-8 * std::fmax(1.0, std::fabs(channel1[k]))) << "row " << k;
        // Linear powers can be tiny, so the tolerance is relative to the value (1e-8 of it) down
        // to a floor of 1e-20; the absolute 1e-8 allowed for small dBFS values would hide wrong
        // digits here.
        ASSERT_NEAR(csv.rows[k][2], channel2[k], 1e-8 * std::fmax(1e-12, std::fabs(channel2[k]))) << "row " << k;
    }
}

TEST_F(AnalyserExport, FileMenuOffersTheSpectraAsCsv)
{
    auto *bar = uitest::panelWindow(analizor)->findChild<QMenuBar *>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->actions()[0]->menu()->actions()[0]->text(), "Save spectra as CS&V…");
}

TEST_F(AnalyserExport, CsvHoldsEachChannelInTheScaleItsGraphShows)
{
    feed(sine(100, 0.5), sine(300, 0.25));
    const std::string path = folder + "/spectra.csv";
    ASSERT_EQ(SalveazaSpectreCsv(path.c_str()), 0);
    const acquisition::CsvTable csv = acquisition::readCsv(path);
    EXPECT_EQ(csv.header, "frequency (Hz),channel 1 (dBFS),channel 2 (FS^2)");
    const std::vector<double> shown1 = drawn(ANALIZOR_GRAPH_CANAL1), shown2 = drawn(ANALIZOR_GRAPH_CANAL2);
    expectRowsAre(csv, shown1, shown2);
    // The tones stand where they were put: bin 100 near -6 dBFS, bin 300 at 0.25² / 16 of full scale².
    EXPECT_NEAR(csv.rows[100][1], 20 * std::log10(0.5), 0.1);
    // 0.25² / 16 is 0.00390625: a sine of amplitude A in a whole bin peaks at A² / 16 under the
    // Hann window.
    EXPECT_NEAR(csv.rows[300][2], 0.25 * 0.25 / 16, 1e-6);
}

TEST_F(AnalyserExport, FrozenChannelIsSavedAsItStands)
{
    feed(sine(100, 0.5), sine(300, 0.25));
    // Copied before the freeze and before the second block, so it is independent of whatever the
    // later tick does to the graph.
    const std::vector<double> frozen1 = drawn(ANALIZOR_GRAPH_CANAL1);
    SetCtrlVal(analizor, ANALIZOR_AFIS_CANAL1, 1);
    feed(sine(40, 0.1), sine(50, 0.1));
    const std::string path = folder + "/frozen.csv";
    ASSERT_EQ(SalveazaSpectreCsv(path.c_str()), 0);
    const acquisition::CsvTable csv = acquisition::readCsv(path);
    expectRowsAre(csv, frozen1, drawn(ANALIZOR_GRAPH_CANAL2));
    // Bin 50 now holds about 0.1² / 16 = 0.000625, while bin 300, where the first block had its
    // tone, has fallen back to almost nothing.
    EXPECT_EQ(csv.rows[50][2] > csv.rows[300][2], true) << "channel 2 follows the new block";
}

TEST_F(AnalyserExport, UnwritableFileIsRefusedWithOneLine)
{
    feed(sine(100, 0.5), sine(300, 0.25));
    // The folder "missing" is never created, so opening the file fails with "No such file or
    // directory", the reason the message has to end with.
    const std::string path = folder + "/missing/spectra.csv";
    testing::internal::CaptureStderr();
    EXPECT_EQ(SalveazaSpectreCsv(path.c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "bench: cannot save the analyser's spectra as " + path + ": No such file or directory\n");
}

TEST_F(AnalyserExport, SpectraThatCannotBeSavedFromTheMenuNameTheFileAndTheReasonInAMessageBox)
{
    feed(sine(100, 0.5), sine(300, 0.25));
    QAction *command = uitest::panelWindow(analizor)->findChild<QMenuBar *>()->actions()[0]->menu()->actions()[0];
    const std::string path = folder + "/missing/spectra.csv";
    testing::internal::CaptureStderr();
    const QString shown = uitest::answerFileDialog([command] { command->trigger(); }, QString::fromStdString(path));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown.toStdString(), "Cannot save the analyser's spectra as " + path + ": No such file or directory.");

    // A name typed without an extension gets the filter's.
    EXPECT_EQ(uitest::answerFileDialog([command] { command->trigger(); }, QString::fromStdString(folder + "/spectra")),
              "");
    EXPECT_EQ(acquisition::readCsv(folder + "/spectra.csv").rows.size(), size_t(NUMAR_BINURI_AFISATE));
}

}  // namespace
