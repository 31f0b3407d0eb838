// The spectrum analyser on its real panel, headless, hearing known signals through the loopback cable: the
// power spectrum of a whole-period sine and of silence, the freeze switches, the cursor readouts, the scale
// commands, acquisition on its own until the oscilloscope acquires, and the close command.
#include "acquisition_support.h"

#include "analizor.h"
#include "general.h"
#include "osciloscop.h"
#include "uitest.h"
#include "ui_driver.h"
#include "Wavora.h"

#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <qwt_scale_div.h>

namespace {

using namespace acquisition;

constexpr double amplitude = 0.8;
// One 8-bit step: quantisation moves a sine's amplitude by less than 4/pi of it.
constexpr double quantum = 4.0 / M_PI / 127.0;
constexpr double logFloor = 1e-10;

// A 2048-frame loop: every block the analyser records holds whole periods, in some phase.
void playPeriods(double left, double right)
{
    playSignal(sineLoop(2048, left, left > 0 ? amplitude : 0.0), sineLoop(2048, right, right > 0 ? amplitude : 0.0));
}

struct Channel {
    int number;
    int graph, freeze, scale, cursorY, cursorHz;
    int *linLog;
};

void PrintTo(const Channel &channel, std::ostream *out)
{
    *out << "channel " << channel.number;
}

const Channel channel1{1, ANALIZOR_GRAPH_CANAL1, ANALIZOR_AFIS_CANAL1, ANALIZOR_LINLOG_CANAL1,
                       ANALIZOR_CURSOR_Y_CANAL1, ANALIZOR_CURSOR_FRECVENTA_CANAL1, &linLogCanal1};
const Channel channel2{2, ANALIZOR_GRAPH_CANAL2, ANALIZOR_AFIS_CANAL2, ANALIZOR_LINLOG_CANAL2,
                       ANALIZOR_CURSOR_Y_CANAL2, ANALIZOR_CURSOR_FRECVENTA_CANAL2, &linLogCanal2};

class Analyser : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        analyserPanel();
    }

    void SetUp() override
    {
        ASSERT_GT(analizor, 0) << "analizor.uir did not load";
        SetCtrlVal(analizor, ANALIZOR_AFIS_CANAL1, 0);
        SetCtrlVal(analizor, ANALIZOR_AFIS_CANAL2, 0);
        linLogCanal1 = 0;
        linLogCanal2 = 0;
        DisplayPanel(analizor);
        panelAnalizorIsHided = 0;
    }

    void TearDown() override
    {
        HidePanel(analizor);
        stopSignal();
        wiClose();
    }

    static BenchGraph::DrawnPlot onlyPlot(const Channel &channel)
    {
        const auto drawn = uitest::graphPlots(analizor, channel.graph);
        EXPECT_EQ(drawn.size(), 1u) << "channel " << channel.number;
        return drawn.empty() ? BenchGraph::DrawnPlot{} : drawn.front();
    }

    static size_t peakBin(const BenchGraph::DrawnPlot &plot)
    {
        return static_cast<size_t>(std::max_element(plot.y.begin(), plot.y.end()) - plot.y.begin());
    }

    static double shownValue(int control)
    {
        double value = 0.0;
        GetCtrlVal(analizor, control, &value);
        return value;
    }

    // Clicks a graph where a bin of its plot is drawn: the cursor snaps by frequency to a bin within one pixel
    // of it (a pixel spans about two bins), and the arrow keys take it to that bin.
    static void clickBin(const Channel &channel, size_t bin)
    {
        BenchGraph *graph = uitest::graph(analizor, channel.graph);
        const BenchGraph::DrawnPlot plot = onlyPlot(channel);
        ASSERT_LT(bin, plot.y.size());
        graph->replot();
        const double pixel = graph->transform(QwtPlot::xBottom, plot.x[bin]);
        const QPoint where(static_cast<int>(std::lround(pixel)),
                           static_cast<int>(graph->transform(QwtPlot::yLeft, plot.y[bin])));
        QTest::mouseClick(graph->canvas(), Qt::LeftButton, Qt::NoModifier, where);
        const double binsPerPixel = std::fabs(graph->invTransform(QwtPlot::xBottom, 1) - graph->invTransform(QwtPlot::xBottom, 0));
        double x = 0, y = 0;
        GetGraphCursor(analizor, channel.graph, 1, &x, &y);
        ASSERT_LE(std::fabs(x - plot.x[bin]), binsPerPixel) << "the click lands within a pixel of the bin";
        for (int step = 0; step < 8 && x != plot.x[bin]; step++) {
            QTest::keyClick(graph->canvas(), x < plot.x[bin] ? Qt::Key_Right : Qt::Key_Left);
            GetGraphCursor(analizor, channel.graph, 1, &x, &y);
        }
        ASSERT_EQ(x, plot.x[bin]);
    }
};

TEST_F(Analyser, ShowsTheHannWindowedPowerSpectrumOfTheFirst1024Bins)
{
    playPeriods(47, 0);
    ASSERT_TRUE(awaitFreshAnalyser());

    const auto plot = onlyPlot(channel1);
    EXPECT_EQ(plot.colour, VAL_YELLOW);
    ASSERT_EQ(plot.y.size(), 1024u);
    EXPECT_EQ(plot.x.front(), 0.0);
    EXPECT_EQ(plot.x.back(), 1023.0);
    // Bin 47 holds A^2/16 and its neighbours A^2/64, for the amplitude quantisation leaves.
    const double low = (amplitude - quantum) * (amplitude - quantum);
    const double high = amplitude * amplitude;
    EXPECT_EQ(peakBin(plot), 47u);
    EXPECT_GE(plot.y[47], low / 16);
    EXPECT_LE(plot.y[47], high / 16);
    for (size_t neighbour : {46u, 48u}) {
        EXPECT_GE(plot.y[neighbour], low / 64) << "bin " << neighbour;
        EXPECT_LE(plot.y[neighbour], high / 64) << "bin " << neighbour;
    }
    // Beyond the neighbours the window leaves only the quantisation's share.
    for (size_t bin : {0u, 44u, 50u, 500u})
        EXPECT_LT(plot.y[bin], 1e-5) << "bin " << bin;
    EXPECT_EQ(plot.y[47], bufferAchizSpectruCanal1[47]);
    EXPECT_EQ(bufferAchizSpectruCanal1[2048 - 47], bufferAchizSpectruCanal1[47]);  // two-sided spectrum
}

TEST_F(Analyser, SilenceGivesZeroPowerDrawnOnTheLogarithmicFloor)
{
    playPeriods(47, 0);
    ASSERT_TRUE(awaitFreshAnalyser());

    for (int bin = 0; bin < 1024; bin++)
        ASSERT_EQ(bufferAchizSpectruCanal2[bin], 0.0) << "bin " << bin;
    const auto plot = onlyPlot(channel2);
    ASSERT_EQ(plot.y.size(), 1024u);
    for (double y : plot.y)
        ASSERT_EQ(y, logFloor);
    BenchGraph *graph = uitest::graph(analizor, channel2.graph);
    ASSERT_TRUE(graph->isLogarithmic());
    graph->replot();
    const QwtScaleDiv &scale = graph->axisScaleDiv(QwtPlot::yLeft);
    EXPECT_EQ(scale.lowerBound(), logFloor);
    EXPECT_EQ(scale.upperBound(), 1.0);
    EXPECT_FALSE(graph->grab().isNull());
}

class AnalyserChannel : public Analyser, public ::testing::WithParamInterface<Channel> {
protected:
    static const Channel &other(const Channel &channel) { return channel.number == 1 ? channel2 : channel1; }
};

TEST_P(AnalyserChannel, FreezeHoldsOnlyItsOwnChannel)
{
    const Channel &frozen = GetParam();
    const Channel &live = other(frozen);
    playPeriods(47, 47);
    ASSERT_TRUE(awaitFreshAnalyser());
    const auto before = onlyPlot(frozen);

    uitest::click(analizor, frozen.freeze);
    playPeriods(20, 20);
    ASSERT_TRUE(awaitFreshAnalyser());
    ASSERT_TRUE(awaitAnalyserDisplays(1));

    EXPECT_EQ(frozen.number == 1 ? afisCanal1 : afisCanal2, 1);
    const auto held = onlyPlot(frozen);
    EXPECT_EQ(held.handle, before.handle);
    EXPECT_EQ(held.y, before.y);
    EXPECT_EQ(peakBin(onlyPlot(live)), 20u);

    uitest::click(analizor, frozen.freeze);
    ASSERT_TRUE(awaitAnalyserDisplays(1));
    EXPECT_EQ(peakBin(onlyPlot(frozen)), 20u);
}

TEST_P(AnalyserChannel, CursorReadoutFollowsTheCursorOnLiveAndFrozenGraphs)
{
    const Channel &channel = GetParam();
    // Two tones, at bins 10 and 47, whose peaks stand apart on the graph.
    std::vector<double> tones = sineLoop(2048, 47, 0.6);
    const std::vector<double> second = sineLoop(2048, 10, 0.2);
    for (size_t i = 0; i < tones.size(); i++)
        tones[i] += second[i];
    playSignal(tones, tones);
    ASSERT_TRUE(awaitFreshAnalyser());

    clickBin(channel, 10);
    ASSERT_TRUE(awaitAnalyserDisplays(1));
    EXPECT_EQ(shownText(analizor, channel.cursorHz), "215.33 Hz");
    EXPECT_NEAR(shownValue(channel.cursorY), onlyPlot(channel).y[10], 1e-10);

    uitest::click(analizor, channel.freeze);
    ASSERT_TRUE(awaitAnalyserDisplays(1));
    const auto frozen = onlyPlot(channel);
    clickBin(channel, 47);
    ASSERT_TRUE(awaitAnalyserDisplays(2));
    EXPECT_EQ(shownText(analizor, channel.cursorHz), "1012.06 Hz");
    EXPECT_NEAR(shownValue(channel.cursorY), frozen.y[47], 1e-10);
    // Powers span many decades, so the readout gives 3 significant digits rather than fixed decimals, with
    // the graph's unit.
    char digits[48];
    std::snprintf(digits, sizeof digits, "%#.3g", frozen.y[47]);
    EXPECT_EQ(shownText(analizor, channel.cursorY), QString::fromLatin1(digits) + " FS²");
    EXPECT_EQ(onlyPlot(channel).y, frozen.y);
}

TEST_P(AnalyserChannel, EachScaleCommandTogglesItsGraphAndTwoPressesRestoreIt)
{
    const Channel &channel = GetParam();
    BenchGraph *graph = uitest::graph(analizor, channel.graph);
    BenchGraph *otherGraph = uitest::graph(analizor, other(channel).graph);
    ASSERT_TRUE(awaitAnalyserDisplays(1));
    EXPECT_TRUE(graph->isLogarithmic());

    uitest::click(analizor, channel.scale);
    EXPECT_EQ(*channel.linLog, 1);
    ASSERT_TRUE(awaitAnalyserDisplays(1));
    EXPECT_FALSE(graph->isLogarithmic());
    EXPECT_TRUE(otherGraph->isLogarithmic());

    uitest::click(analizor, channel.scale);
    EXPECT_EQ(*channel.linLog, 0);
    ASSERT_TRUE(awaitAnalyserDisplays(1));
    EXPECT_TRUE(graph->isLogarithmic());
}

INSTANTIATE_TEST_SUITE_P(Channels, AnalyserChannel, ::testing::Values(channel1, channel2),
                         [](const ::testing::TestParamInfo<Channel> &info) {
                             return "Channel" + std::to_string(info.param.number);
                         });

// Once the oscilloscope had acquired a block and was closed, the analyser used to show that block for good.
TEST_F(Analyser, AcquiresOnItsOwnAndStaysLiveOnceTheOscilloscopeIsClosed)
{
    ASSERT_EQ(achizitieEnable, 0);
    playPeriods(47, 0);
    ASSERT_TRUE(awaitFreshAnalyser());
    EXPECT_EQ(achizitieEnable, 0);
    EXPECT_EQ(peakBin(onlyPlot(channel1)), 47u);

    ASSERT_GT(oscilloscopePanel(), 0);
    DisplayPanel(osciloscop);
    ASSERT_TRUE(uitest::waitUntil([] { return achizitieEnable == 1; }));
    uitest::click(osciloscop, OSCILOSCOP_ON_OFF);
    EXPECT_EQ(achizitieEnable, 0) << "the oscilloscope no longer acquires";

    // The analyser records on by itself and shows what the input hears now.
    playPeriods(20, 0);
    ASSERT_TRUE(awaitFreshAnalyser());
    EXPECT_EQ(peakBin(onlyPlot(channel1)), 20u);
    EXPECT_EQ(wiOpen(2, 44100, 8), WaveErrInputOpen) << "the analyser opened the input again";
}

TEST_F(Analyser, ClosingItUnderTheRunningOscilloscopeLeavesTheOscilloscopeAcquiring)
{
    ASSERT_GT(oscilloscopePanel(), 0);
    DisplayPanel(osciloscop);
    ASSERT_TRUE(uitest::waitUntil([] { return achizitieEnable == 1; }));

    uitest::click(analizor, ANALIZOR_ON_OFF);
    EXPECT_EQ(panelAnalizorIsHided, 1);
    // The oscilloscope's next acquisition opens the input again and records on.
    EXPECT_TRUE(awaitBlocks(2));
    EXPECT_EQ(wiOpen(2, 44100, 8), WaveErrInputOpen);

    HidePanel(osciloscop);
    achizitieEnable = 0;  // the later cases in this process start from a bench where it has not acquired
}

TEST_F(Analyser, CloseReleasesTheInputAndReshowKeepsTheSettings)
{
    ASSERT_GT(mainPanel(), 0) << "general.uir did not load";
    SetCtrlAttribute(bench, GENERAL_ANALIZOR, ATTR_DIMMED, 1);
    uitest::click(analizor, ANALIZOR_AFIS_CANAL2);
    uitest::click(analizor, ANALIZOR_LINLOG_CANAL1);
    ASSERT_TRUE(awaitBlocks(1));

    uitest::click(analizor, ANALIZOR_ON_OFF);
    EXPECT_FALSE(uitest::panelWindow(analizor)->isVisible());
    EXPECT_EQ(panelAnalizorIsHided, 1);
    EXPECT_TRUE(uitest::control(bench, GENERAL_ANALIZOR)->isEnabled());
    EXPECT_EQ(wiOpen(2, 44100, 8), 0);
    wiClose();

    DisplayPanel(analizor);
    panelAnalizorIsHided = 0;
    ASSERT_TRUE(awaitBlocks(1));
    ASSERT_TRUE(awaitAnalyserDisplays(1));
    EXPECT_TRUE(switchIsOn(analizor, ANALIZOR_AFIS_CANAL2));
    EXPECT_EQ(afisCanal2, 1);
    EXPECT_EQ(linLogCanal1, 1);
    EXPECT_FALSE(uitest::graph(analizor, ANALIZOR_GRAPH_CANAL1)->isLogarithmic());
}

}  // namespace
