// The oscilloscope's screen on its real panel, headless: the X-Y figure's proportions on the screen (a
// circle is round, each axis at its channel's FS per division), and triggered traces that fill the screen
// from the blocks after their crossing, on synthesised recordings and on the loopback cable.
#include "oscilloscope_fixture.h"
#include "ui_driver.h"

#include <QCoreApplication>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <qwt_scale_div.h>
#include <qwt_scale_map.h>

namespace {

using namespace acquisition;

constexpr double scales[] = {0.3, 1.0, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01};  // FS per division, by ring item

BenchGraph *screen() { return uitest::graph(osciloscop, OSCILOSCOP_GRAPH); }

// One display tick now, on the buffers as they are; then the screen is frozen, so the acquisition's next
// blocks do not replace what the test looks at, and laid out as it is painted.
void displayNowAndFreeze()
{
    CallTimerAfisOsc(osciloscop, OSCILOSCOP_TIMER_AFIS, EVENT_TIMER_TICK, nullptr, 0, 0);
    SetCtrlVal(osciloscop, OSCILOSCOP_ASC_ECRAN, 1);
    QCoreApplication::processEvents();
    screen()->replot();
}

struct XYCase {
    const char *name;
    int scale1, scale2;      // ring items
    double position1;        // divisions
    double radius;           // divisions, on both channels
    QSize window;            // the panel window's size; empty: as it opens
};

void PrintTo(const XYCase &c, std::ostream *out) { *out << c.name; }

class OscilloscopeXY : public Oscilloscope, public ::testing::WithParamInterface<XYCase> {};

// Equal sines 90 degrees apart, each `radius` divisions of its channel's scale: a circle, drawn round.
TEST_P(OscilloscopeXY, DrawsACircleRoundWithEachAxisAtItsChannelsScale)
{
    const XYCase c = GetParam();
    QWidget *window = uitest::panelWindow(osciloscop);
    const QSize opened = window->size();
    if (!c.window.isEmpty())
        window->resize(c.window.expandedTo(window->minimumSizeHint()));
    QCoreApplication::processEvents();  // the panel lays the graph out at its new size
    SetCtrlVal(osciloscop, OSCILOSCOP_MOD_XY, 1);
    SetCtrlVal(osciloscop, OSCILOSCOP_SCALA_CANAL1, c.scale1);
    SetCtrlVal(osciloscop, OSCILOSCOP_SCALA_CANAL2, c.scale2);
    SetCtrlVal(osciloscop, OSCILOSCOP_POZITIE_CANAL1, c.position1);
    const double a1 = c.radius * scales[c.scale1];
    const double a2 = c.radius * scales[c.scale2];
    for (int i = 0; i < 2048; i++) {
        bufferAchizCanal1[i] = a1 * std::cos(2.0 * M_PI * 8.0 * i / 2048.0);
        bufferAchizCanal2[i] = a2 * std::sin(2.0 * M_PI * 8.0 * i / 2048.0);
    }
    displayNowAndFreeze();

    // Each axis spans its channel's divisions at its scale: 10 across (moved by the position), 8 up.
    const QwtScaleDiv across = screen()->axisScaleDiv(QwtPlot::xBottom);
    const QwtScaleDiv up = screen()->axisScaleDiv(QwtPlot::yLeft);
    EXPECT_NEAR(across.range() / 10.0, scales[c.scale1], 1e-12);
    EXPECT_NEAR(across.lowerBound(), (-5.0 - c.position1) * scales[c.scale1], 1e-12);
    EXPECT_NEAR(up.range() / 8.0, scales[c.scale2], 1e-12);
    // Divisions as wide as they are high, in pixels.
    const QSize canvas = screen()->canvas()->size();
    EXPECT_NEAR(canvas.width() / 10.0, canvas.height() / 8.0, 1.0) << canvas.width() << " x " << canvas.height();

    // The figure drawn: as wide as it is high on the screen.
    const auto drawn = plots();
    ASSERT_EQ(drawn.size(), 1u);
    const QwtScaleMap xMap = screen()->canvasMap(QwtPlot::xBottom);
    const QwtScaleMap yMap = screen()->canvasMap(QwtPlot::yLeft);
    const auto [left, right] = std::minmax_element(drawn[0].x.begin(), drawn[0].x.end());
    const auto [bottom, top] = std::minmax_element(drawn[0].y.begin(), drawn[0].y.end());
    const double width = xMap.transform(*right) - xMap.transform(*left);
    const double height = yMap.transform(*bottom) - yMap.transform(*top);
    ASSERT_GT(height, 50.0);
    EXPECT_NEAR(width / height, 1.0, 0.02) << width << " x " << height << " pixels";

    // Back in Y-T the traces have the whole room again.
    SetCtrlVal(osciloscop, OSCILOSCOP_MOD_XY, 0);
    SetCtrlVal(osciloscop, OSCILOSCOP_ASC_ECRAN, 0);
    displayNowAndFreeze();
    EXPECT_FALSE(screen()->hasSquareDivisions());
    SetCtrlVal(osciloscop, OSCILOSCOP_ASC_ECRAN, 0);
    window->resize(opened);
}

const XYCase xyCases[] = {
    {"whole input on both, as opened", 0, 0, 0.0, 3.0, QSize()},
    {"0.5 and 0.2 FS per division, moved a division", 2, 3, 1.0, 2.0, QSize()},
    {"a wide window", 0, 0, 0.0, 3.0, QSize(1000, 640)},
    {"a tall window", 3, 2, -0.5, 3.5, QSize(700, 900)},
};

INSTANTIATE_TEST_SUITE_P(Shapes, OscilloscopeXY, ::testing::ValuesIn(xyCases));

constexpr double rate = 44100.0;
constexpr double msPerSample = 1000.0 / rate;

// The sample of the recording a trace's first point shows (its points being consecutive samples), or -1.
int firstSampleDrawn(const BenchGraph::DrawnPlot &trace, const std::vector<double> &recording)
{
    for (size_t start = 0; start + trace.y.size() <= recording.size(); start++) {
        bool same = true;
        for (size_t i = 0; i < trace.y.size() && same; i++)
            same = trace.y[i] == std::lround(recording[start + i] * 127.0) / 127.0;
        if (same)
            return static_cast<int>(start);
    }
    return -1;
}

QString triggerState()
{
    auto *label = qobject_cast<QLabel *>(uitest::control(osciloscop, OSCILOSCOP_STARE_DECLANSARE));
    return label ? label->text() : QString();
}

// Where a drawn trace crosses `level` near `at` (in its axis's units): on the line through the two points
// about `at`, which is the first two at the screen's left edge.
double crossingNear(const BenchGraph::DrawnPlot &trace, double level, double at)
{
    size_t i = 1;
    while (i + 1 < trace.x.size() && trace.x[i] < at)
        i++;
    const double x0 = trace.x[i - 1], x1 = trace.x[i], y0 = trace.y[i - 1], y1 = trace.y[i];
    return x0 + (level - y0) / (y1 - y0) * (x1 - x0);
}

// A channel 1 trace spans the screen, 0 to `edge` (its axis's end), to within a sample at each end, and
// crosses the burst's level at `at` on it within 0.1 sample (times in ms).
void expectFillsTheScreenCrossingAt(const BenchGraph::DrawnPlot &trace, double edge, double at)
{
    ASSERT_FALSE(trace.x.empty());
    EXPECT_LE(trace.x.front(), msPerSample) << "starts late";
    EXPECT_GE(trace.x.back(), edge - msPerSample) << "stops short: " << trace.x.back() << " of " << edge << " ms";
    ASSERT_GE(trace.x.size(), 2u);
    EXPECT_NEAR((crossingNear(trace, burstLevel, at) - at) / msPerSample, 0.0, 0.1)
        << "samples from the trigger position";
}

struct BurstCase {
    const char *name;
    double inBlock;  // where the crossing lies in its block, samples
    int position;    // 0 left edge, 1 10 % in
    double zoom;
    int blocksPerTick;
};

void PrintTo(const BurstCase &c, std::ostream *out) { *out << c.name; }

class OscilloscopeSingleBurst : public Oscilloscope, public ::testing::WithParamInterface<BurstCase> {};

// Single on a burst whose crossing lies in the third block of a synthesised recording: the trace caught
// fills the screen, taking the samples after the crossing from the blocks that follow it.
TEST_P(OscilloscopeSingleBurst, FillsTheWholeScreenWithTheCrossingAtTheTriggerPosition)
{
    const BurstCase c = GetParam();
    constexpr int blocks = 6;
    const std::vector<double> recording = burstAt(2 * LUNGIME_BLOC + c.inBlock, blocks * LUNGIME_BLOC);
    SetCtrlVal(osciloscop, OSCILOSCOP_ZOOM_CANAL1, c.zoom);
    SetCtrlVal(osciloscop, OSCILOSCOP_ZOOM_CANAL2, c.zoom);
    SetCtrlVal(osciloscop, OSCILOSCOP_NIVEL_DECLANSARE, burstLevel);
    SetCtrlVal(osciloscop, OSCILOSCOP_LOC_DECLANSARE, c.position);
    SetCtrlVal(osciloscop, OSCILOSCOP_MOD_DECLANSARE, 0);
    takeBlock(recording, 0);
    CallTimerAfisOsc(osciloscop, OSCILOSCOP_TIMER_AFIS, EVENT_TIMER_TICK, nullptr, 0, 0);
    SetCtrlVal(osciloscop, OSCILOSCOP_MOD_DECLANSARE, 3);  // Single, armed from here
    CallTimerAfisOsc(osciloscop, OSCILOSCOP_TIMER_AFIS, EVENT_TIMER_TICK, nullptr, 0, 0);
    ASSERT_EQ(triggerState(), "Armed");
    for (int block = 1; block < blocks && triggerState() != "Stopped"; block++) {
        takeBlock(recording, block);
        if (block % c.blocksPerTick == 0)
            CallTimerAfisOsc(osciloscop, OSCILOSCOP_TIMER_AFIS, EVENT_TIMER_TICK, nullptr, 0, 0);
    }
    ASSERT_EQ(triggerState(), "Stopped") << "the burst was not caught";
    screen()->replot();  // the axes as they are painted
    const auto drawn = plots();
    ASSERT_EQ(drawn.size(), 2u);
    const double edge = screen()->axisScaleDiv(QwtPlot::xBottom).upperBound();
    EXPECT_NEAR(edge, 2048.0 / c.zoom * msPerSample, 1e-9);
    expectFillsTheScreenCrossingAt(drawn[0], edge, c.position ? 0.1 * edge : 0.0);
    // The burst's own crossing, where the recording put it, lies at the trigger position: the drawn
    // points are the recording's samples from the one the first point shows.
    const int first = firstSampleDrawn(drawn[0], recording);
    ASSERT_GE(first, 0) << "the trace is not the recording's samples";
    const double crossingOnScreen = drawn[0].x.front() + (2 * LUNGIME_BLOC + c.inBlock - first) * msPerSample;
    EXPECT_NEAR((crossingOnScreen - (c.position ? 0.1 * edge : 0.0)) / msPerSample, 0.0, 0.1);
    EXPECT_EQ(drawn[1].x.size(), drawn[0].x.size());  // channel 2 from the same instant, as long
}

const BurstCase burstCases[] = {
    {"first samples of a block, left edge", 3.4, 0, 1.0, 1},
    {"first samples of a block, 10 % in", 3.4, 1, 1.0, 1},
    {"middle of a block, left edge", 1024.6, 0, 1.0, 1},
    {"middle of a block, 10 % in, zoom 2", 1024.6, 1, 2.0, 1},
    {"last samples of a block, left edge", 2046.3, 0, 1.0, 1},
    {"last samples of a block, 10 % in", 2046.3, 1, 1.0, 1},
    {"last samples of a block, two blocks between ticks", 2046.3, 0, 1.0, 2},
    {"middle of a block, zoom 4, two blocks between ticks", 1500.5, 1, 4.0, 2},
};

INSTANTIATE_TEST_SUITE_P(Placements, OscilloscopeSingleBurst, ::testing::ValuesIn(burstCases));

// On the loopback cable, wherever the blocks fall: Single on a burst over 8 re-arms and Normal on a 100 Hz
// tone over 10 traces, every trace fills the screen.
TEST_F(Oscilloscope, OnTheLoopbackCableEveryTriggeredTraceFillsTheScreen)
{
    // A burst every 0.25 s, its crossing of 0.3 FS at a sample that is not a whole number of the cable's steps.
    playSignal(burstAt(441.37, 11025), std::vector<double>(11025, 0.0));
    SetCtrlVal(osciloscop, OSCILOSCOP_NIVEL_DECLANSARE, burstLevel);
    SetCtrlVal(osciloscop, OSCILOSCOP_LOC_DECLANSARE, 1);
    SetCtrlVal(osciloscop, OSCILOSCOP_MOD_DECLANSARE, 3);
    const double edge = 2048.0 * msPerSample;
    for (int rearm = 0; rearm < 8; rearm++) {
        SCOPED_TRACE(rearm);
        uitest::click(osciloscop, OSCILOSCOP_REARMARE);
        ASSERT_TRUE(awaitOscilloscopeDisplays(1));
        ASSERT_TRUE(uitest::waitUntil([] { return triggerState() == "Stopped"; }, 4000));
        const auto drawn = plots();
        ASSERT_EQ(drawn.size(), 2u);
        expectFillsTheScreenCrossingAt(drawn[0], edge, 0.1 * edge);
    }

    playSignal(sineLoop(441, 1, 0.5), sineLoop(441, 1, 0.5));
    SetCtrlVal(osciloscop, OSCILOSCOP_NIVEL_DECLANSARE, 0.0);
    SetCtrlVal(osciloscop, OSCILOSCOP_LOC_DECLANSARE, 0);
    SetCtrlVal(osciloscop, OSCILOSCOP_MOD_DECLANSARE, 2);  // Normal
    ASSERT_TRUE(awaitFreshOscilloscope());
    for (int trace = 0; trace < 10; trace++) {
        SCOPED_TRACE(trace);
        ASSERT_TRUE(awaitOscilloscopeDisplays(2));
        const auto drawn = plots();
        ASSERT_EQ(drawn.size(), 2u);
        ASSERT_FALSE(drawn[0].x.empty());
        EXPECT_LE(drawn[0].x.front(), msPerSample);
        EXPECT_GE(drawn[0].x.back(), edge - msPerSample) << "stops short at " << drawn[0].x.back() << " ms";
    }
}

}  // namespace
