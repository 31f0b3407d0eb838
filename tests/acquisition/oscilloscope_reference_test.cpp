// The oscilloscope's reference traces on its real panel, headless: a screen stored into a memory, drawn
// under the live traces in the memory's colour while shown, kept in its file beside the settings, saved as
// CSV and loaded back; CSV files that are not references refused with one line, the memory left as it was.
#include "oscilloscope_fixture.h"
#include "osciloscop_math.h"
#include "osciloscop_referinte.h"
#include "ui_driver.h"

#include <QCoreApplication>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using namespace acquisition;

void fillChannels(double scale)
{
    for (int i = 0; i < LUNGIME_BLOC; i++) {
        bufferAchizCanal1[i] = std::round(scale * 100.0 * std::sin(2.0 * M_PI * 5.0 * i / LUNGIME_BLOC)) / 127.0;
        bufferAchizCanal2[i] = std::round(scale * 50.0 * std::cos(2.0 * M_PI * 3.0 * i / LUNGIME_BLOC)) / 127.0;
    }
}

void displayNow()
{
    CallTimerAfisOsc(osciloscop, OSCILOSCOP_TIMER_AFIS, EVENT_TIMER_TICK, nullptr, 0, 0);
    QCoreApplication::processEvents();
}

// The channels drawn at full level and frozen, stored into `memory`: the plots of the screen stored (none
// when the store failed).
std::vector<BenchGraph::DrawnPlot> storeFrozenScreen(int memory)
{
    fillChannels(1.0);
    displayNow();
    SetCtrlVal(osciloscop, OSCILOSCOP_ASC_ECRAN, 1);
    if (StocheazaReferintaOsc(memory) != 0)
        return {};
    return uitest::graphPlots(osciloscop, OSCILOSCOP_GRAPH);
}

std::vector<BenchGraph::DrawnPlot> plotsOfColour(int colour)
{
    std::vector<BenchGraph::DrawnPlot> found;
    for (const BenchGraph::DrawnPlot &plot : uitest::graphPlots(osciloscop, OSCILOSCOP_GRAPH))
        if (plot.colour == colour)
            found.push_back(plot);
    return found;
}

std::string keptFile(int memory)
{
    return acquisition::besideSettings("osciloscop_referinta" + std::to_string(memory) + ".csv");
}

class OscilloscopeReference : public Oscilloscope {
protected:
    void SetUp() override
    {
        Oscilloscope::SetUp();
        for (int memory : {1, 2}) {
            StergeReferintaOsc(memory);
            ArataReferintaOsc(memory, 0);
        }
    }
    void TearDown() override
    {
        SetUp();  // memories empty and hidden again
        Oscilloscope::TearDown();
    }
};

// Stored from a frozen screen with the math trace on, then shown over a new block: every trace of the
// memory drawn, point for point, against its channel's axes, in the memory's colour, under the live ones.
TEST_F(OscilloscopeReference, StoresTheScreenAndDrawsItUnderTheLiveTraces)
{
    SetCtrlVal(osciloscop, OSCILOSCOP_MATH_OPERATIE, 2);  // channel 1 - channel 2
    const auto stored = storeFrozenScreen(1);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_TRUE(fs::is_regular_file(keptFile(1))) << "kept at once";
    EXPECT_FALSE(fs::exists(keptFile(2)));

    // A new block at half the level, channel 2's vertical scale apart (its own axis), reference 1 shown.
    SetCtrlVal(osciloscop, OSCILOSCOP_ASC_ECRAN, 0);
    SetCtrlVal(osciloscop, OSCILOSCOP_SCALA_CANAL2, 2);
    fillChannels(0.5);
    ArataReferintaOsc(1, 1);
    displayNow();
    const auto drawn = uitest::graphPlots(osciloscop, OSCILOSCOP_GRAPH);
    ASSERT_EQ(drawn.size(), 6u) << "three live traces and the three of the reference";
    for (int t = 0; t < 3; t++) {
        SCOPED_TRACE("trace " + std::to_string(t));
        const BenchGraph::DrawnPlot &reference = drawn[t];  // drawn first: under the live traces
        EXPECT_EQ(reference.colour, CULORI_REFERINTE[0]);
        EXPECT_EQ(reference.xAxis, stored[t].xAxis);
        EXPECT_EQ(reference.yAxis, t == 1 ? QwtPlot::yRight : QwtPlot::yLeft);
        ASSERT_EQ(reference.y.size(), stored[t].y.size());
        for (size_t i = 0; i < reference.y.size(); i++) {
            ASSERT_NEAR(reference.x[i], stored[t].x[i], 1e-9) << "point " << i;
            ASSERT_EQ(reference.y[i], stored[t].y[i]) << "point " << i;
        }
    }
    EXPECT_EQ(drawn[3].colour, VAL_GREEN);

    ArataReferintaOsc(1, 0);
    displayNow();
    EXPECT_TRUE(plotsOfColour(CULORI_REFERINTE[0]).empty()) << "hidden";
    ArataReferintaOsc(1, 1);
    StergeReferintaOsc(1);
    displayNow();
    EXPECT_TRUE(plotsOfColour(CULORI_REFERINTE[0]).empty()) << "cleared";
    EXPECT_FALSE(fs::exists(keptFile(1))) << "a cleared memory keeps no file";
}

// On a frozen screen a memory shown, hidden or cleared changes at once, the frozen live traces kept; on an
// X-Y screen none is drawn.
TEST_F(OscilloscopeReference, AFrozenScreenShowsAndHidesAMemoryAtOnce)
{
    const auto live = storeFrozenScreen(2);
    ASSERT_EQ(live.size(), 2u);
    fillChannels(0.25);
    displayNow();  // frozen: draws nothing
    ArataReferintaOsc(2, 1);
    QCoreApplication::processEvents();
    const auto shown = plotsOfColour(CULORI_REFERINTE[1]);
    ASSERT_EQ(shown.size(), 2u) << "both channels of memory 2, with no display tick";
    EXPECT_EQ(shown[0].y, live[0].y);
    const auto drawn = uitest::graphPlots(osciloscop, OSCILOSCOP_GRAPH);
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[0].y, live[0].y) << "the frozen live trace stays";
    ArataReferintaOsc(2, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(plotsOfColour(CULORI_REFERINTE[1]).empty());
    ArataReferintaOsc(2, 1);
    StergeReferintaOsc(2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(plotsOfColour(CULORI_REFERINTE[1]).empty());
    EXPECT_EQ(uitest::graphPlots(osciloscop, OSCILOSCOP_GRAPH).size(), 2u);

    ASSERT_EQ(StocheazaReferintaOsc(2), 0);
    SetCtrlVal(osciloscop, OSCILOSCOP_ASC_ECRAN, 0);
    SetCtrlVal(osciloscop, OSCILOSCOP_MOD_XY, 1);
    displayNow();
    ArataReferintaOsc(2, 0);
    ArataReferintaOsc(2, 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(plotsOfColour(CULORI_REFERINTE[1]).empty()) << "no reference on an X-Y screen";
}

// Nothing stored from an X-Y screen, and nothing changes in the memory.
TEST_F(OscilloscopeReference, StoresNothingFromAnXYScreen)
{
    SetCtrlVal(osciloscop, OSCILOSCOP_MOD_XY, 1);
    fillChannels(1.0);
    displayNow();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(StocheazaReferintaOsc(2), -1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    int product = 0;
    EXPECT_TRUE(ReferintaOsc(2, &product)[TRASEU_CANAL1].x.empty());
    EXPECT_FALSE(fs::exists(keptFile(2)));
}

// Saved as CSV and loaded into the other memory: the same traces; the kept file is that CSV.
TEST_F(OscilloscopeReference, SavedAsCsvLoadsBackIntoAMemory)
{
    SetCtrlVal(osciloscop, OSCILOSCOP_MATH_OPERATIE, 4);  // a product: FS²
    SetCtrlVal(osciloscop, OSCILOSCOP_ZOOM_CANAL2, 2.0);  // channel 2 half as long
    fillChannels(1.0);
    displayNow();
    ASSERT_EQ(StocheazaReferintaOsc(1), 0);
    const std::string csv = acquisition::scratchPath("saved.csv");
    ASSERT_EQ(SalveazaReferintaCsv(memoriiOsciloscop, 1, csv.c_str()), 0);
    EXPECT_EQ(acquisition::fileText(csv), acquisition::fileText(keptFile(1)));
    const std::string saved = acquisition::fileText(csv);
    EXPECT_EQ(saved.substr(0, saved.find('\n')),
              "channel 1 time (s),channel 1 (FS),channel 2 time (s),channel 2 (FS),math time (s),math (FS²)");

    ASSERT_EQ(IncarcaReferintaCsv(memoriiOsciloscop, 2, csv.c_str()), 0);
    fs::remove(csv);
    int product1 = 0, product2 = 0;
    const Curba *first = ReferintaOsc(1, &product1);
    const Curba *second = ReferintaOsc(2, &product2);
    EXPECT_EQ(product2, 1);
    EXPECT_EQ(first[TRASEU_CANAL2].x.size(), size_t(LUNGIME_BLOC / 2));
    for (int t = 0; t < TRASEE_ECRAN; t++) {
        SCOPED_TRACE("trace " + std::to_string(t));
        ASSERT_EQ(second[t].x.size(), first[t].x.size());
        for (size_t i = 0; i < first[t].x.size(); i++) {
            ASSERT_NEAR(second[t].x[i], first[t].x[i], 1e-8 * std::fabs(first[t].x[i]));
            ASSERT_NEAR(second[t].y[i], first[t].y[i], 1e-8);
        }
    }
    EXPECT_TRUE(fs::is_regular_file(keptFile(2))) << "a loaded memory is kept";
}

struct BadFile {
    const char *name;
    std::string text;
    const char *reason;  // in the refusal's line
};

void PrintTo(const BadFile &c, std::ostream *out) { *out << c.name; }

const std::string header =
    "channel 1 time (s),channel 1 (FS),channel 2 time (s),channel 2 (FS),math time (s),math (FS)\n";

class RefusedReference : public OscilloscopeReference, public ::testing::WithParamInterface<BadFile> {};

// A file that is not a reference: one line on stderr naming the file and why; memory 1 keeps what it held.
TEST_P(RefusedReference, IsRefusedWithOneLineAndTheMemoryKept)
{
    const BadFile c = GetParam();
    fillChannels(1.0);
    displayNow();
    ASSERT_EQ(StocheazaReferintaOsc(1), 0);
    const std::string kept = acquisition::fileText(keptFile(1));
    const std::string path = acquisition::scratchPath(std::string(c.name) + ".csv");
    if (std::string(c.name) == "AFolder")
        fs::create_directory(path);
    else if (std::string(c.name) == "AFifo")
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    else if (std::string(c.name) != "NoSuchFile")
        std::ofstream(path, std::ios::binary) << c.text;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(IncarcaReferintaCsv(memoriiOsciloscop, 1, path.c_str()), -1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    fs::remove(path);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("cannot load oscilloscope reference 1 from " + path), std::string::npos) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_EQ(acquisition::fileText(keptFile(1)), kept);
    int product = 0;
    EXPECT_EQ(ReferintaOsc(1, &product)[TRASEU_CANAL1].x.size(), size_t(LUNGIME_BLOC));
}

INSTANTIATE_TEST_SUITE_P(
    BadFiles, RefusedReference,
    ::testing::Values(BadFile{"Empty", "", "it is empty"},
                      BadFile{"HeaderOnly", header, "no row of values"},
                      BadFile{"NoPoint", header + ",,,,,\n", "it holds no point"},
                      BadFile{"OtherHeader", "time (s),channel 1 (FS),channel 2 (FS)\n0,0,0\n", "line 2 has 3 values, not 6"},
                      BadFile{"WrongFirstLine", "a,b,c,d,e,f\n0,0,,,,\n", "its first line is not"},
                      BadFile{"TooFewValues", header + "0,0.5,0,0.5,0\n", "line 2 has 5 values, not 6"},
                      BadFile{"NotANumber", header + "0,0.5,0,volts,,\n", "line 2 holds \"volts\", which is not a number"},
                      BadFile{"NotFinite", header + "0,inf,,,,\n", "line 2 holds \"inf\""},
                      BadFile{"NotANumberSpelt", header + "0,nan,,,,\n", "line 2 holds \"nan\""},
                      BadFile{"TimeWithoutValue", header + "0,,,,,\n", "line 2 has a time without its value"},
                      BadFile{"TimesGoBack", header + "0.001,0.5,,,,\n0.0005,0.4,,,,\n", "line 3: the times do not increase"},
                      BadFile{"TraceResumes", header + "0,0.5,,,,\n,,,,,\n0.1,0.4,,,,\n", "line 4 goes on a curve that ended"},
                      BadFile{"TraceStartsLate", header + "0,0.5,,,,\n0.1,0.4,0,0.1,,\n", "line 3 starts a curve below the first row"},
                      BadFile{"HugeValue", header + "0,5000,,,,\n", "line 2 holds a value beyond"},
                      BadFile{"Binary", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11), "it is not text"},
                      BadFile{"AFolder", "", "not a regular file"},
                      BadFile{"AFifo", "", "not a regular file"},
                      BadFile{"NoSuchFile", "", "No such file or directory"}),
    [](const ::testing::TestParamInfo<BadFile> &info) { return std::string(info.param.name); });

// At start: no memory shown, the screen holds the live traces only, and drawing keeps no file.
TEST_F(OscilloscopeReference, NothingIsShownOrKeptByDefault)
{
    for (int memory : {1, 2})
        EXPECT_EQ(ReferintaOscAfisata(memory), 0);
    fillChannels(1.0);
    displayNow();
    EXPECT_EQ(uitest::graphPlots(osciloscop, OSCILOSCOP_GRAPH).size(), 2u);
    for (int memory : {1, 2})
        EXPECT_FALSE(fs::exists(keptFile(memory)));
}

}  // namespace
