// The oscilloscope's math trace on its real panel, headless: each operation drawn sample for sample from
// the two channels at its own scale and position, its measurements, the cursors' ΔV on it, its CSV column,
// and a screen without it while it is off.
#include "oscilloscope_fixture.h"
#include "osciloscop_export.h"
#include "osciloscop_math.h"
#include "ui_driver.h"

#include <QCoreApplication>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace {

using namespace acquisition;

constexpr double scales[] = {0.3, 1.0, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01};  // FS per division, by ring item

// Two unlike channels at levels the 8-bit input can hold: a sine and a slower triangle-like ramp.
void fillChannels()
{
    for (int i = 0; i < LUNGIME_BLOC; i++) {
        bufferAchizCanal1[i] = std::round(100.0 * std::sin(2.0 * M_PI * 8.0 * i / LUNGIME_BLOC)) / 127.0;
        bufferAchizCanal2[i] = std::round(60.0 - 120.0 * std::fabs(std::fmod(3.0 * i / LUNGIME_BLOC, 2.0) - 1.0)) / 127.0;
    }
}

// One display tick on the buffers as they are, then the screen frozen so later blocks leave it alone.
void displayNowAndFreeze()
{
    CallTimerAfisOsc(osciloscop, OSCILOSCOP_TIMER_AFIS, EVENT_TIMER_TICK, nullptr, 0, 0);
    SetCtrlVal(osciloscop, OSCILOSCOP_ASC_ECRAN, 1);
    QCoreApplication::processEvents();
}

const BenchGraph::DrawnPlot *plotOfColour(const std::vector<BenchGraph::DrawnPlot> &drawn, int colour)
{
    for (const BenchGraph::DrawnPlot &plot : drawn)
        if (plot.colour == colour)
            return &plot;
    return nullptr;
}

struct MathCase {
    const char *name;
    int item;  // the operation ring's item: 0 is off
    std::function<double(double, double)> sample;
    int scale;        // the math trace's scale ring item
    double position;  // divisions
};

void PrintTo(const MathCase &c, std::ostream *out) { *out << c.name; }

class OscilloscopeMath : public Oscilloscope, public ::testing::WithParamInterface<MathCase> {};

// Each operation of the two channels' samples, drawn on channel 1's axes where the math trace's own scale
// and position put it: at the channel's scale and position, its values themselves.
TEST_P(OscilloscopeMath, DrawsTheOperationSampleForSampleAtItsOwnScaleAndPosition)
{
    const MathCase c = GetParam();
    SetCtrlVal(osciloscop, OSCILOSCOP_MATH_OPERATIE, c.item);
    SetCtrlVal(osciloscop, OSCILOSCOP_MATH_SCALA, c.scale);
    SetCtrlVal(osciloscop, OSCILOSCOP_MATH_POZITIE, c.position);
    SetCtrlVal(osciloscop, OSCILOSCOP_POZITIE_CANAL1, 1.0);
    fillChannels();
    displayNowAndFreeze();

    const auto drawn = plots();
    ASSERT_EQ(drawn.size(), 3u) << "both channels and the math trace";
    const BenchGraph::DrawnPlot *math = plotOfColour(drawn, CULOARE_MATH);
    const BenchGraph::DrawnPlot *channel1 = plotOfColour(drawn, VAL_GREEN);
    ASSERT_NE(math, nullptr);
    ASSERT_NE(channel1, nullptr);
    EXPECT_EQ(math->xAxis, QwtPlot::xBottom);
    EXPECT_EQ(math->yAxis, QwtPlot::yLeft);
    ASSERT_EQ(math->y.size(), size_t(LUNGIME_BLOC));
    const double s1 = scales[0], p1 = 1.0, sm = scales[c.scale];
    for (int i = 0; i < LUNGIME_BLOC; i++) {
        ASSERT_EQ(math->x[i], channel1->x[i]) << "channel 1's time axis, sample " << i;
        const double value = c.sample(bufferAchizCanal1[i], bufferAchizCanal2[i]);
        // The value's division on the screen is the same on the math scale as on channel 1's axis.
        ASSERT_NEAR(math->y[i] / s1 + p1, value / sm + c.position, 1e-12) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Operations, OscilloscopeMath,
    ::testing::Values(MathCase{"Sum", 1, [](double a, double b) { return a + b; }, 0, 1.0},
                      MathCase{"OneLessTwo", 2, [](double a, double b) { return a - b; }, 0, 1.0},
                      MathCase{"TwoLessOne", 3, [](double a, double b) { return b - a; }, 1, -2.0},
                      MathCase{"Product", 4, [](double a, double b) { return a * b; }, 4, 0.5},
                      MathCase{"MinusOne", 5, [](double a, double) { return -a; }, 2, 0.0},
                      MathCase{"MinusTwo", 6, [](double, double b) { return -b; }, 0, 1.0}),
    [](const ::testing::TestParamInfo<MathCase> &info) { return std::string(info.param.name); });

// Off at start: the screen holds the two channels only, the readout says so, the CSV has its three columns.
TEST_F(Oscilloscope, MathTraceIsOffAtStart)
{
    int operation = -1;
    GetCtrlVal(osciloscop, OSCILOSCOP_MATH_OPERATIE, &operation);
    EXPECT_EQ(operation, 0);
    fillChannels();
    displayNowAndFreeze();
    EXPECT_EQ(plots().size(), 2u);
    EXPECT_EQ(shown(OSCILOSCOP_MASURATORI_MATH), "Math off");
    const std::string csv = ::testing::TempDir() + "math_off_" + std::to_string(getpid()) + ".csv";
    ASSERT_EQ(SalveazaBlocAfisatCsv(csv.c_str()), 0);
    EXPECT_EQ(readCsv(csv).header, "time (s),channel 1 (FS),channel 2 (FS)");
    std::filesystem::remove(csv);
}

// The math trace's measurements are a channel's: channel 1 plus a silent channel 2 reads as channel 1 does,
// and minus channel 1 reads its mean negated; the cursors read ΔV on it at its own scale.
TEST_F(Oscilloscope, MathTraceMeasuresAsAChannelAndTheCursorsReadItsLevelDifference)
{
    SetCtrlVal(osciloscop, OSCILOSCOP_MATH_OPERATIE, 1);  // channel 1 + channel 2
    fillChannels();
    for (double &v : bufferAchizCanal2)
        v = 0.0;
    displayNowAndFreeze();
    EXPECT_EQ(shown(OSCILOSCOP_MASURATORI_MATH), shown(OSCILOSCOP_MASURATORI_CANAL1));

    SetCtrlVal(osciloscop, OSCILOSCOP_ASC_ECRAN, 0);
    SetCtrlVal(osciloscop, OSCILOSCOP_MATH_OPERATIE, 5);  // -channel 1
    for (double &v : bufferAchizCanal1)
        v = 0.25 + v / 2.0;  // a mean to negate
    displayNowAndFreeze();
    const QString channel = shown(OSCILOSCOP_MASURATORI_CANAL1);
    const QString math = shown(OSCILOSCOP_MASURATORI_MATH);
    const int at = channel.indexOf("mean ");
    ASSERT_GE(at, 0);
    EXPECT_EQ(math.left(at), channel.left(at)) << "frequency, period and peak to peak alike";
    EXPECT_EQ(math.mid(at, 6), "mean -");
    EXPECT_EQ(math.mid(at + 6, 5), channel.mid(at + 5, 5));

    SetCtrlVal(osciloscop, OSCILOSCOP_MATH_SCALA, 4);  // 0.1 FS/div against channel 1's 0.3
    uitest::click(osciloscop, OSCILOSCOP_CURSOARE);
    double x = 0, y3 = 0, y4 = 0;
    GetGraphCursor(osciloscop, OSCILOSCOP_GRAPH, 3, &x, &y3);
    GetGraphCursor(osciloscop, OSCILOSCOP_GRAPH, 4, &x, &y4);
    char expected[64];
    std::snprintf(expected, sizeof expected, "\nCursors ΔV %.3f FS", std::fabs(y4 - y3) * 0.1 / 0.3);
    EXPECT_TRUE(shown(OSCILOSCOP_MASURATORI_MATH).endsWith(expected)) << shown(OSCILOSCOP_MASURATORI_MATH).toStdString();
    uitest::click(osciloscop, OSCILOSCOP_CURSOARE);
    EXPECT_FALSE(shown(OSCILOSCOP_MASURATORI_MATH).contains("Cursors"));
}

// Saved as CSV, the math trace is one more column, named for its operation, sample for sample.
TEST_F(Oscilloscope, MathTraceIsTheCsvFilesFourthColumn)
{
    SetCtrlVal(osciloscop, OSCILOSCOP_MATH_OPERATIE, 4);  // channel 1 × channel 2
    fillChannels();
    displayNowAndFreeze();
    const std::string csv = ::testing::TempDir() + "math_on_" + std::to_string(getpid()) + ".csv";
    ASSERT_EQ(SalveazaBlocAfisatCsv(csv.c_str()), 0);
    const CsvTable table = readCsv(csv);
    std::filesystem::remove(csv);
    EXPECT_EQ(table.header, "time (s),channel 1 (FS),channel 2 (FS),math channel 1 × channel 2 (FS²)");
    ASSERT_EQ(table.rows.size(), size_t(LUNGIME_BLOC));
    for (int i = 0; i < LUNGIME_BLOC; i++) {
        ASSERT_EQ(table.rows[i].size(), 4u);
        ASSERT_NEAR(table.rows[i][3], bufferAchizCanal1[i] * bufferAchizCanal2[i], 1e-9) << "row " << i;
    }
}

}  // namespace
