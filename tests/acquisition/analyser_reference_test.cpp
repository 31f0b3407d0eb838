// The analyser's reference spectra on its real panel, headless: both channels' spectra stored into a
// memory and drawn over the live ones in the memory's colour while shown, in the units each graph shows
// now, on the graph's own bins whatever the reference's bin width; kept beside the settings, saved as CSV
// and loaded back; CSV files that are not references refused with one line, the memory left as it was.
#include "acquisition_support.h"

#include "analizor.h"
#include "analizor_referinte.h"
#include "flux_achizitie.h"
#include "general.h"
#include "uitest.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr double hzPerBin = 44100.0 / 2048.0;
const std::string header = "channel 1 frequency (Hz),channel 1 (dBFS),channel 2 frequency (Hz),channel 2 (dBFS)\n";

std::vector<double> sine(double periods, double amplitude)
{
    std::vector<double> block(LUNGIME_BLOC);
    for (int i = 0; i < LUNGIME_BLOC; i++)
        block[i] = amplitude * std::sin(2 * M_PI * periods * i / LUNGIME_BLOC);
    return block;
}

std::string keptFile(int memory)
{
    return acquisition::besideSettings("analizor_referinta" + std::to_string(memory) + ".csv");
}

class AnalyserReference : public ::testing::Test {
protected:
    static void SetUpTestSuite() { acquisition::analyserPanel(); }

    // Channel 1 in dBFS, channel 2 on the linear power scale; the panel hidden, so only the test's ticks run.
    void SetUp() override
    {
        ASSERT_GT(analizor, 0);
        HidePanel(analizor);
        SetCtrlVal(analizor, ANALIZOR_DBFS_CANAL1, 1);
        SetCtrlVal(analizor, ANALIZOR_DBFS_CANAL2, 0);
        clearMemories();
    }
    void TearDown() override
    {
        clearMemories();
        SetCtrlVal(analizor, ANALIZOR_DBFS_CANAL1, 0);
        SetCtrlVal(analizor, ANALIZOR_LUNGIME_FFT, 0);
    }
    static void clearMemories()
    {
        for (int memory : {1, 2}) {
            StergeReferintaAnalizor(memory);
            ArataReferintaAnalizor(memory, 0);
        }
    }

    static void feed(const std::vector<double> &left, const std::vector<double> &right)
    {
        std::copy(left.begin(), left.end(), bufferAchizCanal1);
        std::copy(right.begin(), right.end(), bufferAchizCanal2);
        numarBlocuriAchizitionate++;
        CallTimerAfisAnalizor(analizor, ANALIZOR_TIMER_AFIS, EVENT_TIMER_TICK, nullptr, 0, 0);
    }

    static std::vector<BenchGraph::DrawnPlot> plotsOfColour(int graph, int colour)
    {
        std::vector<BenchGraph::DrawnPlot> found;
        for (const BenchGraph::DrawnPlot &plot : uitest::graphPlots(analizor, graph))
            if (plot.colour == colour)
                found.push_back(plot);
        return found;
    }
};

// Stored from two tones, shown over two others: each channel's reference drawn bin for bin as its graph
// drew it when stored (dBFS on channel 1, full scale² on channel 2), and again right once the scales swap.
TEST_F(AnalyserReference, StoresBothSpectraAndDrawsThemInEachGraphsUnits)
{
    const auto left = sine(100.0, 0.5), right = sine(200.0, 0.25);
    feed(left, right);
    const std::vector<double> stored1 = uitest::graphPlots(analizor, ANALIZOR_GRAPH_CANAL1).front().y;
    const std::vector<double> stored2 = uitest::graphPlots(analizor, ANALIZOR_GRAPH_CANAL2).front().y;
    ASSERT_EQ(StocheazaReferintaAnalizor(1), 0);
    EXPECT_TRUE(fs::is_regular_file(keptFile(1)));

    ArataReferintaAnalizor(1, 1);
    feed(sine(50.0, 0.5), sine(70.0, 0.5));
    for (int graph : {ANALIZOR_GRAPH_CANAL1, ANALIZOR_GRAPH_CANAL2}) {
        const auto references = plotsOfColour(graph, CULORI_REFERINTE[0]);
        ASSERT_EQ(references.size(), 1u);
        const std::vector<double> &stored = graph == ANALIZOR_GRAPH_CANAL1 ? stored1 : stored2;
        ASSERT_EQ(references[0].y.size(), stored.size());
        for (size_t k = 0; k < stored.size(); k++) {
            ASSERT_NEAR(references[0].x[k], double(k), 1e-9) << "bin " << k;
            ASSERT_NEAR(references[0].y[k], stored[k], 1e-9 * std::fabs(stored[k]) + 1e-300) << "bin " << k;
        }
    }

    // The scales swapped, and the stored block drawn live again for comparison: the reference follows.
    SetCtrlVal(analizor, ANALIZOR_DBFS_CANAL1, 0);
    SetCtrlVal(analizor, ANALIZOR_DBFS_CANAL2, 1);
    feed(left, right);
    for (int graph : {ANALIZOR_GRAPH_CANAL1, ANALIZOR_GRAPH_CANAL2}) {
        const auto drawn = uitest::graphPlots(analizor, graph);
        const auto references = plotsOfColour(graph, CULORI_REFERINTE[0]);
        ASSERT_EQ(references.size(), 1u);
        const std::vector<double> &live = drawn.front().y;
        for (size_t k = 0; k < live.size(); k++) {
            if (graph == ANALIZOR_GRAPH_CANAL1 && live[k] < 1e-14)
                continue;  // below the dBFS floor the reference was stored at
            ASSERT_NEAR(references[0].y[k], live[k], 1e-6 * std::fabs(live[k]) + 1e-9) << "bin " << k;
        }
    }

    ArataReferintaAnalizor(1, 0);
    feed(left, right);
    EXPECT_TRUE(plotsOfColour(ANALIZOR_GRAPH_CANAL1, CULORI_REFERINTE[0]).empty()) << "hidden";
    StergeReferintaAnalizor(1);
    EXPECT_FALSE(fs::exists(keptFile(1)));
}

// A reference of another bin width (a longer transform's, say) stands at its own frequencies on the graph,
// each channel's on its own bins.
TEST_F(AnalyserReference, AReferenceOfAnotherBinWidthStandsAtItsFrequencies)
{
    std::string csv = header;
    for (int k = 0; k < 4096; k++)
        csv += std::to_string(k * hzPerBin / 4) + "," + std::to_string(-100.0 + k % 7) + (k == 0 ? ",0,-120\n" : ",,\n");
    const std::string path = acquisition::scratchPath("finer.csv");
    std::ofstream(path) << csv;
    ASSERT_EQ(IncarcaReferintaCsv(memoriiAnalizor, 2, path.c_str()), 0);
    fs::remove(path);
    ArataReferintaAnalizor(2, 1);
    feed(sine(100.0, 0.5), sine(200.0, 0.25));
    const auto references = plotsOfColour(ANALIZOR_GRAPH_CANAL1, CULORI_REFERINTE[1]);
    ASSERT_EQ(references.size(), 1u);
    ASSERT_EQ(references[0].x.size(), 4096u);
    for (int k = 0; k < 4096; k++) {
        ASSERT_NEAR(references[0].x[k], k / 4.0, 1e-6) << "point " << k;
        ASSERT_NEAR(references[0].y[k], -100.0 + k % 7, 1e-9) << "point " << k;
    }
    const auto second = plotsOfColour(ANALIZOR_GRAPH_CANAL2, CULORI_REFERINTE[1]);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].x.size(), 1u) << "channel 2's one bin";
}

// Stored at an FFT length of 8192 points and shown at one block's: each of its 4096 bins a quarter of the
// graph's bin apart, its tone's peak where the tone is, its levels as they were drawn.
TEST_F(AnalyserReference, AReferenceStoredAtAnotherFftLengthDrawsAtItsOwnBins)
{
    ASSERT_EQ(RezervaFlux(), 0);
    SetCtrlVal(analizor, ANALIZOR_LUNGIME_FFT, 2);  // 8192 points
    const double toneHz = 1000.0;
    std::vector<double> block(LUNGIME_BLOC);
    for (int b = 0; b < 8; b++) {
        for (int i = 0; i < LUNGIME_BLOC; i++)
            block[i] = 0.5 * std::sin(2 * M_PI * toneHz * (b * LUNGIME_BLOC + i) / 44100.0);
        std::copy(block.begin(), block.end(), bufferAchizCanal1);
        std::copy(block.begin(), block.end(), bufferAchizCanal2);
        AdaugaInFlux(bufferAchizCanal1, bufferAchizCanal2, LUNGIME_BLOC, b > 0 ? 1 : 0);
        numarBlocuriAchizitionate++;
        CallTimerAfisAnalizor(analizor, ANALIZOR_TIMER_AFIS, EVENT_TIMER_TICK, nullptr, 0, 0);
    }
    ASSERT_EQ(BinuriAfisate(1), 4096) << "a spectrum of 8192 points drawn";
    const std::vector<double> stored = uitest::graphPlots(analizor, ANALIZOR_GRAPH_CANAL1).front().y;
    ASSERT_EQ(StocheazaReferintaAnalizor(1), 0);

    SetCtrlVal(analizor, ANALIZOR_LUNGIME_FFT, 0);
    ArataReferintaAnalizor(1, 1);
    feed(sine(50.0, 0.5), sine(70.0, 0.5));
    ASSERT_EQ(BinuriAfisate(1), NUMAR_BINURI_AFISATE);
    const auto references = plotsOfColour(ANALIZOR_GRAPH_CANAL1, CULORI_REFERINTE[0]);
    ASSERT_EQ(references.size(), 1u);
    ASSERT_EQ(references[0].x.size(), stored.size());
    size_t peak = 0;
    for (size_t k = 0; k < stored.size(); k++) {
        ASSERT_NEAR(references[0].x[k], k / 4.0, 1e-9) << "bin " << k;
        ASSERT_NEAR(references[0].y[k], stored[k], 1e-9 * std::fabs(stored[k])) << "bin " << k;
        if (references[0].y[k] > references[0].y[peak])
            peak = k;
    }
    EXPECT_NEAR(references[0].x[peak] * hzPerBin, toneHz, 44100.0 / 8192) << "the tone's peak bin";
}

// Saved as CSV and loaded into the other memory: the same spectra; the kept file is that CSV.
TEST_F(AnalyserReference, SavedAsCsvLoadsBackIntoAMemory)
{
    feed(sine(100.0, 0.5), sine(33.0, 0.125));
    ASSERT_EQ(StocheazaReferintaAnalizor(1), 0);
    const std::string path = acquisition::scratchPath("saved.csv");
    ASSERT_EQ(SalveazaReferintaCsv(memoriiAnalizor, 1, path.c_str()), 0);
    EXPECT_EQ(acquisition::fileText(path), acquisition::fileText(keptFile(1)));
    ASSERT_EQ(IncarcaReferintaCsv(memoriiAnalizor, 2, path.c_str()), 0);
    fs::remove(path);
    const Curba *first = ReferintaAnalizor(1), *second = ReferintaAnalizor(2);
    for (int c = 0; c < 2; c++) {
        SCOPED_TRACE("channel " + std::to_string(c + 1));
        ASSERT_EQ(first[c].x.size(), size_t(BinuriAfisate(c + 1)));
        ASSERT_EQ(second[c].x.size(), first[c].x.size());
        for (size_t k = 0; k < first[c].x.size(); k++) {
            ASSERT_NEAR(second[c].x[k], first[c].x[k], 1e-8 * first[c].x[k]) << "bin " << k;
            ASSERT_NEAR(second[c].y[k], first[c].y[k], 1e-8 * std::fabs(first[c].y[k])) << "bin " << k;
        }
    }
    EXPECT_TRUE(fs::is_regular_file(keptFile(2)));
}

struct BadSpectra {
    const char *name;
    std::string text;
    const char *reason;
};

void PrintTo(const BadSpectra &c, std::ostream *out) { *out << c.name; }

class RefusedSpectra : public AnalyserReference, public ::testing::WithParamInterface<BadSpectra> {};

TEST_P(RefusedSpectra, AreRefusedWithOneLineAndTheMemoryKept)
{
    const BadSpectra c = GetParam();
    feed(sine(100.0, 0.5), sine(200.0, 0.25));
    ASSERT_EQ(StocheazaReferintaAnalizor(1), 0);
    const std::string kept = acquisition::fileText(keptFile(1));
    const std::string path = acquisition::scratchPath(std::string(c.name) + ".csv");
    std::ofstream(path, std::ios::binary) << c.text;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(IncarcaReferintaCsv(memoriiAnalizor, 1, path.c_str()), -1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    fs::remove(path);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("cannot load analyser reference 1 from " + path + ": "), std::string::npos) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_EQ(acquisition::fileText(keptFile(1)), kept);
    EXPECT_EQ(ReferintaAnalizor(1)[0].x.size(), size_t(BinuriAfisate(1)));
}

INSTANTIATE_TEST_SUITE_P(
    BadFiles, RefusedSpectra,
    ::testing::Values(BadSpectra{"TheOscilloscopes", "channel 1 time (s),channel 1 (FS),channel 2 time (s),channel 2 (FS),math time (s),math (FS)\n0,0,0,0,0,0\n", "line 2 has 6 values, not 4"},
                      BadSpectra{"OtherUnits", "channel 1 frequency (Hz),channel 1 (FS^2),channel 2 frequency (Hz),channel 2 (FS^2)\n0,1e-3,0,1e-3\n", "its first line is not"},
                      BadSpectra{"MissingLevel", header + "0,-20,0,\n", "line 2 has a frequency without its value"},
                      BadSpectra{"NegativeFrequency", header + "-1,-20,0,-20\n", "line 2: the frequencies do not increase from 0"},
                      BadSpectra{"FrequenciesRepeat", header + "0,-20,0,-20\n21.5,-30,21.5,-30\n21.5,-30,43,-30\n", "line 4: the frequencies do not increase"},
                      BadSpectra{"LevelBeyond", header + "0,-20,0,5000\n", "line 2 holds a value beyond -1000 to 1000"},
                      BadSpectra{"Words", header + "zero,-20,0,-20\n", "line 2 holds \"zero\", which is not a number"}),
    [](const ::testing::TestParamInfo<BadSpectra> &info) { return std::string(info.param.name); });

// At start: no memory shown, each graph holds its live spectrum only, and drawing keeps no file.
TEST_F(AnalyserReference, NothingIsShownOrKeptByDefault)
{
    for (int memory : {1, 2})
        EXPECT_EQ(ReferintaAnalizorAfisata(memory), 0);
    feed(sine(100.0, 0.5), sine(200.0, 0.25));
    for (int graph : {ANALIZOR_GRAPH_CANAL1, ANALIZOR_GRAPH_CANAL2})
        for (int colour : CULORI_REFERINTE)
            EXPECT_TRUE(plotsOfColour(graph, colour).empty());
    for (int memory : {1, 2})
        EXPECT_FALSE(fs::exists(keptFile(memory)));
}

}  // namespace
