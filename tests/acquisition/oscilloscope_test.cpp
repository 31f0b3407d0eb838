// The oscilloscope on its real panel, headless, hearing known signals through the loopback cable: frequency
// readouts, Y-T traces and zoom, freeze, X-Y mode, and the close command.
#include "oscilloscope_fixture.h"
#include "ui_driver.h"

#include <QWidget>
#include <cmath>

namespace {

using namespace acquisition;

constexpr double binHz = 44100.0 / 2048.0;
constexpr int loopFrames = 4410;  // holds whole periods of 1000 Hz (100) and of 90 Hz (9)

// 1000 Hz on the left (46.4 periods in a block: 47 counted) and 90 Hz on the right (4.2 periods: 5).
void playThousandAndNinetyHz()
{
    playSignal(sineLoop(loopFrames, 100, 0.8), sineLoop(loopFrames, 9, 0.8));
}

TEST_F(Oscilloscope, ReadsTheFrequencyOfEachChannelAndDrawsBothTraces)
{
    playThousandAndNinetyHz();
    ASSERT_TRUE(awaitFreshOscilloscope());

    EXPECT_EQ(achizitieEnable, 1);
    EXPECT_EQ(frecventaAchizCanal1, 44100.0 * 47 / 2048.0);
    EXPECT_EQ(frecventaAchizCanal2, 44100.0 * 5 / 2048.0);
    EXPECT_EQ(shown(OSCILOSCOP_FRECVENTA_CANAL1), "1012.06 Hz");
    EXPECT_EQ(shown(OSCILOSCOP_FRECVENTA_CANAL2), "107.67 Hz");

    const auto drawn = plots();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].colour, VAL_GREEN);
    EXPECT_EQ(drawn[1].colour, VAL_YELLOW);
    for (const auto &plot : drawn) {
        ASSERT_EQ(plot.y.size(), 2048u);
        // Against time from the first sample, in ms.
        EXPECT_EQ(plot.x.front(), 0.0);
        EXPECT_DOUBLE_EQ(plot.x.back(), 2047 * 1000.0 / 44100.0);
        for (double y : plot.y) {
            // Scaled 8 bits: whole multiples of 1/127 within the input's range.
            ASSERT_GE(y, -128.0 / 127.0);
            ASSERT_LE(y, 1.0);
            ASSERT_NEAR(y * 127.0, std::round(y * 127.0), 1e-9);
        }
    }
    EXPECT_EQ(periodsOf(drawn[0].y), 47);
    EXPECT_EQ(periodsOf(drawn[1].y), 5);
}

TEST_F(Oscilloscope, SilenceReadsOnePeriodOnBothChannels)
{
    stopSignal();
    ASSERT_TRUE(awaitFreshOscilloscope());

    EXPECT_EQ(frecventaAchizCanal1, binHz);
    EXPECT_EQ(frecventaAchizCanal2, binHz);
    EXPECT_EQ(shown(OSCILOSCOP_FRECVENTA_CANAL1), "21.53 Hz");
    EXPECT_EQ(shown(OSCILOSCOP_FRECVENTA_CANAL2), "21.53 Hz");
    for (const auto &plot : plots())
        for (double y : plot.y)
            ASSERT_EQ(y, 0.0);
}

struct ZoomCase {
    const char *typed1, *typed2;
    size_t points1, points2;
    const char *perDivision1, *perDivision2;
};

// Test names carry the case, so ctest lists it instead of the case's bytes.
void PrintTo(const ZoomCase &value, std::ostream *out) { *out << "zoom " << value.typed1 << " and " << value.typed2; }

class OscilloscopeZoom : public Oscilloscope, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(OscilloscopeZoom, DrawsTheFirstBlockOverZoomSamplesAndShowsTheirTimePerDivision)
{
    const ZoomCase &zoom = GetParam();
    playThousandAndNinetyHz();
    uitest::typeAndEnter(osciloscop, OSCILOSCOP_ZOOM_CANAL1, zoom.typed1);
    uitest::typeAndEnter(osciloscop, OSCILOSCOP_ZOOM_CANAL2, zoom.typed2);
    ASSERT_TRUE(awaitFreshOscilloscope());

    const auto drawn = plots();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].y.size(), zoom.points1);
    EXPECT_EQ(drawn[1].y.size(), zoom.points2);
    EXPECT_EQ(shown(OSCILOSCOP_TIMP_DIV_CANAL1), zoom.perDivision1);
    EXPECT_EQ(shown(OSCILOSCOP_TIMP_DIV_CANAL2), zoom.perDivision2);

    // The readout is the span drawn over the 10 divisions, for the zoom the control holds.
    double zoom1 = 0.0;
    double perDivision1 = 0.0;
    GetCtrlVal(osciloscop, OSCILOSCOP_ZOOM_CANAL1, &zoom1);
    GetCtrlVal(osciloscop, OSCILOSCOP_TIMP_DIV_CANAL1, &perDivision1);
    EXPECT_NEAR(perDivision1, 2048000.0 / (44100.0 * (10.0 * zoom1)), 0.0005);
    // Zoom changes what is drawn, not what is measured.
    EXPECT_EQ(shown(OSCILOSCOP_FRECVENTA_CANAL1), "1012.06 Hz");
}

const ZoomCase zoomCases[] = {
    {"1", "1", 2048, 2048, "4.644 ms/div", "4.644 ms/div"},
    {"2", "1", 1024, 2048, "2.322 ms/div", "4.644 ms/div"},
    {"1", "2", 2048, 1024, "4.644 ms/div", "2.322 ms/div"},
    {"3", "2.5", 682, 819, "1.548 ms/div", "1.858 ms/div"},
    // The panel keeps a zoom of at least 1: the whole block at most.
    {"0.5", "100", 2048, 20, "4.644 ms/div", "0.046 ms/div"},
};

INSTANTIATE_TEST_SUITE_P(Zoom, OscilloscopeZoom, ::testing::ValuesIn(zoomCases));

TEST_F(Oscilloscope, FreezeKeepsGraphAndReadoutsWhileBlocksGoOnArriving)
{
    playThousandAndNinetyHz();
    ASSERT_TRUE(awaitFreshOscilloscope());
    const auto before = plots();
    ASSERT_EQ(before.size(), 2u);

    uitest::click(osciloscop, OSCILOSCOP_ASC_ECRAN);
    ASSERT_TRUE(switchIsOn(osciloscop, OSCILOSCOP_ASC_ECRAN));
    stopSignal();
    ASSERT_TRUE(awaitBlocks(3));
    ASSERT_TRUE(awaitOscilloscopeDisplays(2));

    // Measured from the silent blocks, but neither drawn nor shown.
    EXPECT_EQ(frecventaAchizCanal1, binHz);
    EXPECT_EQ(shown(OSCILOSCOP_FRECVENTA_CANAL1), "1012.06 Hz");
    EXPECT_EQ(shown(OSCILOSCOP_FRECVENTA_CANAL2), "107.67 Hz");
    EXPECT_EQ(shown(OSCILOSCOP_TIMP_DIV_CANAL1), "4.644 ms/div");
    const auto frozen = plots();
    ASSERT_EQ(frozen.size(), 2u);
    for (size_t i = 0; i < frozen.size(); i++) {
        EXPECT_EQ(frozen[i].handle, before[i].handle);
        EXPECT_EQ(frozen[i].y, before[i].y);
    }

    uitest::click(osciloscop, OSCILOSCOP_ASC_ECRAN);
    ASSERT_TRUE(awaitOscilloscopeDisplays(1));
    EXPECT_EQ(shown(OSCILOSCOP_FRECVENTA_CANAL1), "21.53 Hz");
    EXPECT_NE(plots()[0].y, before[0].y);
}

TEST_F(Oscilloscope, XYModeDrawsChannel2AgainstChannel1AndLeavesTheReadouts)
{
    playThousandAndNinetyHz();
    ASSERT_TRUE(awaitFreshOscilloscope());

    uitest::click(osciloscop, OSCILOSCOP_MOD_XY);
    uitest::typeAndEnter(osciloscop, OSCILOSCOP_ZOOM_CANAL1, "4");
    ASSERT_TRUE(awaitOscilloscopeDisplays(1));
    // Marks on the readouts: X-Y drawing must not overwrite them.
    SetCtrlVal(osciloscop, OSCILOSCOP_FRECVENTA_CANAL1, 1.0);
    SetCtrlVal(osciloscop, OSCILOSCOP_FRECVENTA_CANAL2, 2.0);
    SetCtrlVal(osciloscop, OSCILOSCOP_TIMP_DIV_CANAL1, 3.0);
    SetCtrlVal(osciloscop, OSCILOSCOP_TIMP_DIV_CANAL2, 4.0);
    ASSERT_TRUE(awaitFreshOscilloscope());
    ASSERT_TRUE(awaitOscilloscopeDisplays(2));

    const auto drawn = plots();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].colour, VAL_GREEN);
    ASSERT_EQ(drawn[0].x.size(), 2048u);  // the whole block, whatever the zoom
    EXPECT_EQ(periodsOf(drawn[0].x), 47);
    EXPECT_EQ(periodsOf(drawn[0].y), 5);
    EXPECT_EQ(shown(OSCILOSCOP_FRECVENTA_CANAL1), "1.00 Hz");
    EXPECT_EQ(shown(OSCILOSCOP_FRECVENTA_CANAL2), "2.00 Hz");
    EXPECT_EQ(shown(OSCILOSCOP_TIMP_DIV_CANAL1), "3.000 ms/div");
    EXPECT_EQ(shown(OSCILOSCOP_TIMP_DIV_CANAL2), "4.000 ms/div");
    EXPECT_EQ(frecventaAchizCanal1, 44100.0 * 47 / 2048.0);  // still measured

    uitest::click(osciloscop, OSCILOSCOP_MOD_XY);
    ASSERT_TRUE(awaitOscilloscopeDisplays(1));
    const auto traces = plots();
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(traces[0].y.size(), 512u);
    EXPECT_EQ(shown(OSCILOSCOP_FRECVENTA_CANAL1), "1012.06 Hz");
    EXPECT_EQ(shown(OSCILOSCOP_TIMP_DIV_CANAL1), "1.161 ms/div");
}

TEST_F(Oscilloscope, CloseReleasesTheInputAndReshowKeepsTheSettings)
{
    ASSERT_GT(mainPanel(), 0) << "general.uir did not load";
    SetCtrlAttribute(bench, GENERAL_OSCILOSCOP, ATTR_DIMMED, 1);
    uitest::typeAndEnter(osciloscop, OSCILOSCOP_ZOOM_CANAL1, "2");
    uitest::typeAndEnter(osciloscop, OSCILOSCOP_ZOOM_CANAL2, "3");
    uitest::click(osciloscop, OSCILOSCOP_MOD_XY);
    uitest::click(osciloscop, OSCILOSCOP_ASC_ECRAN);
    ASSERT_TRUE(awaitBlocks(1));

    uitest::click(osciloscop, OSCILOSCOP_ON_OFF);
    EXPECT_FALSE(uitest::panelWindow(osciloscop)->isVisible());
    EXPECT_EQ(panelOsciloscopIsHided, 1);
    EXPECT_TRUE(uitest::control(bench, GENERAL_OSCILOSCOP)->isEnabled());
    // The input device is closed: opening it again succeeds instead of finding it open.
    EXPECT_EQ(wiOpen(2, 44100, 8), 0);
    wiClose();

    DisplayPanel(osciloscop);
    panelOsciloscopIsHided = 0;
    ASSERT_TRUE(awaitBlocks(1));
    double zoom1 = 0.0;
    double zoom2 = 0.0;
    GetCtrlVal(osciloscop, OSCILOSCOP_ZOOM_CANAL1, &zoom1);
    GetCtrlVal(osciloscop, OSCILOSCOP_ZOOM_CANAL2, &zoom2);
    EXPECT_EQ(zoom1, 2.0);
    EXPECT_EQ(zoom2, 3.0);
    EXPECT_TRUE(switchIsOn(osciloscop, OSCILOSCOP_MOD_XY));
    EXPECT_TRUE(switchIsOn(osciloscop, OSCILOSCOP_ASC_ECRAN));
    EXPECT_EQ(wiOpen(2, 44100, 8), WaveErrInputOpen);  // acquiring again
}

TEST_F(Oscilloscope, ClosingTheWindowRunsTheCloseCommand)
{
    ASSERT_TRUE(awaitBlocks(1));
    uitest::closeWindow(osciloscop);
    EXPECT_EQ(panelOsciloscopIsHided, 1);
    EXPECT_EQ(wiOpen(2, 44100, 8), 0);
    wiClose();
}

}  // namespace
