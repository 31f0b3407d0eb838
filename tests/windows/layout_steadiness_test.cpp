// Panels keep their layout whatever their readouts and messages show: a long message wraps in its place
// instead of widening its window; the oscilloscope's readouts have their room before they show, the widest
// each can show (16-bit levels, the math trace's) in every style Debian ships; the
// analyser's two graphs keep their frequency axes aligned whatever power scale each shows.
#include "analizor.h"
#include "forma_wav.h"
#include "general.h"
#include "generator.h"
#include "osciloscop.h"
#include "osciloscop_math.h"
#include "uitest.h"
#include "ui/userint.h"
#include "ui_driver.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

// A panel loaded and shown for a layout case, its handle in the instrument's own global, and discarded after.
class ShownPanel : public ::testing::Test {
protected:
    ShownPanel(const char *file, int &handle) : file_(file), handle_(handle) {}
    void SetUp() override
    {
        handle_ = LoadPanel(0, file_, 1);
        ASSERT_GT(handle_, 0);
        window = uitest::panelWindow(handle_);
        DisplayPanel(handle_);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        HidePanel(handle_);
        uitest::discardPanels();
        handle_ = 0;
    }

    QWidget *window = nullptr;

private:
    const char *file_;
    int &handle_;
};

class GeneratorLayout : public ShownPanel {
protected:
    GeneratorLayout() : ShownPanel("generator.uir", generator) {}
};

// The refusal of a WAV file names the file and the reason: with a long name, before, the generator's window
// grew wider than most screens and stayed so.
TEST_F(GeneratorLayout, ALongRefusalMessageWrapsWithoutWideningTheWindow)
{
    window->resize(window->width(), window->height() + 200);  // as on a screen with room for the graphs
    QApplication::processEvents();
    const int width = window->width();
    const int minimumWidth = window->minimumSizeHint().width();
    std::string name;
    for (int take = 1; take <= 3; ++take)
        name += "bench-recording-of-the-reference-tone-take-" + std::to_string(take) + "-";
    const std::string missing = "/nonexistent/" + name + ".wav";
    for (int channel : {1, 2}) {
        ASSERT_EQ(IncarcaFormaWav(channel, missing.c_str()), -1);
        QApplication::processEvents();
        auto *message = qobject_cast<QLabel *>(uitest::control(generator, channel == 1 ? GENERATOR_FISIER_CANAL1
                                                                                        : GENERATOR_FISIER_CANAL2));
        ASSERT_NE(message, nullptr);
        ASSERT_TRUE(message->text().startsWith("Refused ")) << message->text().toStdString();
        EXPECT_EQ(window->width(), width) << "channel " << channel;
        EXPECT_LE(window->minimumSizeHint().width(), minimumWidth) << "channel " << channel;
        EXPECT_TRUE(message->wordWrap());
        EXPECT_TRUE(uitest::waitUntil([message] { return message->heightForWidth(message->width()) <= message->height(); },
                                      1000))
            << "the whole message is shown: " << message->height() << " of " << message->heightForWidth(message->width());
    }
}

class OscilloscopeLayout : public ShownPanel {
protected:
    OscilloscopeLayout() : ShownPanel("osciloscop.uir", osciloscop) {}
    void SetUp() override
    {
        ShownPanel::SetUp();
        if (HasFatalFailure())
            return;
        graph = uitest::graph(osciloscop, OSCILOSCOP_GRAPH)->geometry();
        size = window->size();
        minimum = window->minimumSizeHint();
    }
    void expectNothingMoved(const std::string &after)
    {
        QApplication::processEvents();
        EXPECT_EQ(uitest::graph(osciloscop, OSCILOSCOP_GRAPH)->geometry(), graph) << after;
        EXPECT_EQ(window->size(), size) << after;
        EXPECT_EQ(window->minimumSizeHint(), minimum) << after;
    }

    QRect graph;
    QSize size, minimum;
};

// The cursor readouts, empty while the cursors are off, took their lines from the graph when they came.
TEST_F(OscilloscopeLayout, SwitchingTheCursorsOnMovesNothing)
{
    SetCtrlVal(osciloscop, OSCILOSCOP_ZOOM_CANAL2, 4.0);  // two time axes: the most lines
    uitest::click(osciloscop, OSCILOSCOP_CURSOARE);
    expectNothingMoved("cursors on");
    uitest::click(osciloscop, OSCILOSCOP_CURSOARE);
    expectNothingMoved("cursors off");
}

// A channel's first duty cycle made its measurements wider, and the graph narrower, for good.
TEST_F(OscilloscopeLayout, TheWidestMeasurementsMoveNothing)
{
    for (int control : {OSCILOSCOP_MASURATORI_CANAL1, OSCILOSCOP_MASURATORI_CANAL2}) {
        SetCtrlVal(osciloscop, control, "f 21533.20 Hz  T 0.0464 ms\nVpp 2.000 FS  mean -0.500 FS\n"
                                        "RMS 0.707 FS  AC 0.707 FS  duty 50.0 %");
        expectNothingMoved("a duty cycle on control " + std::to_string(control));
    }
}

// The widest text each readout can show: 16-bit levels (five decimals, a sample of -32768 beyond full
// scale; a channel's duty cycle then on a line of its own), level differences across the X-Y screen's ten
// divisions, and the math trace's measurements of a sum of two such channels with its cursors' ΔV.
struct WidestReadout {
    const char *name;
    int control;
    const char *text;
};

void PrintTo(const WidestReadout &value, std::ostream *out) { *out << value.name; }

const WidestReadout widestReadouts[] = {
    {"SixteenBitChannel1", OSCILOSCOP_MASURATORI_CANAL1,
     "f 22050.00 Hz  T 1000.0000 ms\nVpp 2.00003 FS  mean -1.00003 FS\nRMS 1.00003 FS  AC 1.00003 FS\nduty 100.0 %"},
    {"SixteenBitChannel2", OSCILOSCOP_MASURATORI_CANAL2,
     "f 22050.00 Hz  T 1000.0000 ms\nVpp 2.00003 FS  mean -1.00003 FS\nRMS 1.00003 FS  AC 1.00003 FS\nduty 100.0 %"},
    {"SixteenBitCursors", OSCILOSCOP_CITIRE_CURSOARE,
     "Δt1 1000.000 ms\n1/Δt1 22050.00 Hz\nΔt2 1000.000 ms\n1/Δt2 22050.00 Hz\nΔV1 10.00000 FS (-888.8 mV)\n"
     "ΔV2 10.00000 FS (-888.8 mV)"},
    {"MathOn", OSCILOSCOP_MASURATORI_MATH,
     "f 22050.00 Hz  T 1000.0000 ms\nVpp 4.03150 FS²  mean -2.01575 FS²\nRMS 2.01575 FS²  AC 2.01575 FS²  "
     "duty 100.0 %\nCursors ΔV 8.00000 FS²"},
};

class OscilloscopeReadouts : public OscilloscopeLayout, public ::testing::WithParamInterface<WidestReadout> {};

// The first 16-bit reading widened the panel once, and the math trace's readout, "Math off" until then,
// grew the window the first time the trace was switched on.
TEST_P(OscilloscopeReadouts, TheWidestTextMovesNothing)
{
    SetCtrlVal(osciloscop, GetParam().control, GetParam().text);
    expectNothingMoved(GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Widest, OscilloscopeReadouts, ::testing::ValuesIn(widestReadouts),
                         [](const ::testing::TestParamInfo<WidestReadout> &info) {
                             return std::string(info.param.name);
                         });

// Where a graph's canvas, and so its frequency axis, starts in the analyser's window.
int canvasLeft(int graph)
{
    BenchGraph *shown = uitest::graph(analizor, graph);
    shown->replot();
    QApplication::processEvents();
    return shown->canvas()->mapTo(uitest::panelWindow(analizor), QPoint(0, 0)).x();
}

// The power axes as the analyser sets them: dBFS on one channel only ("-140" is narrower than "1e-10")
// moved that graph's frequency axis against the other's; then a linear scale on the other.
TEST(AnalyserLayout, BothGraphsKeepTheirFrequencyAxesAlignedWhateverTheirPowerScales)
{
    analizor = LoadPanel(0, "analizor.uir", 1);
    ASSERT_GT(analizor, 0);
    DisplayPanel(analizor);
    QApplication::processEvents();
    EXPECT_EQ(canvasLeft(ANALIZOR_GRAPH_CANAL1), canvasLeft(ANALIZOR_GRAPH_CANAL2));
    SetCtrlAttribute(analizor, ANALIZOR_GRAPH_CANAL2, ATTR_LIN_LOG, 0);
    ASSERT_EQ(SetGraphAxis(analizor, ANALIZOR_GRAPH_CANAL2, VAL_LEFT_YAXIS, -140, 20, "Power (dBFS)"), 0);
    EXPECT_EQ(canvasLeft(ANALIZOR_GRAPH_CANAL1), canvasLeft(ANALIZOR_GRAPH_CANAL2)) << "dBFS on channel 2";
    SetCtrlAttribute(analizor, ANALIZOR_GRAPH_CANAL1, ATTR_LIN_LOG, 0);
    SetAxisScalingMode(analizor, ANALIZOR_GRAPH_CANAL1, VAL_LEFT_YAXIS, VAL_AUTOSCALE, 0, 0);
    EXPECT_EQ(canvasLeft(ANALIZOR_GRAPH_CANAL1), canvasLeft(ANALIZOR_GRAPH_CANAL2)) << "linear on channel 1";
    HidePanel(analizor);
    uitest::discardPanels();
    analizor = 0;
}

}  // namespace
