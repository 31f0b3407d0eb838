// The oscilloscope's screen on its real panel, headless, drawing blocks put in its buffers: the X-Y figure's
// proportions on the screen (a circle is round, each axis at its channel's FS per division).
#include "oscilloscope_fixture.h"

#include <QCoreApplication>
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

}  // namespace
