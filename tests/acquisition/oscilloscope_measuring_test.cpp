// The oscilloscope as a measuring instrument, on its real panel, hearing known signals through the loopback
// cable: the defaults draw what they always drew, each trace spans the screen at its own zoom, the
// measurements of sines, squares, triangles and DC, and the trigger's modes, slopes and sources.
#include "oscilloscope_fixture.h"
#include "graph_cursors.h"
#include "synthesis.h"
#include "test_waveforms.h"
#include "ui_driver.h"

#include <QApplication>
#include <algorithm>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <qwt_scale_div.h>

namespace {

using namespace acquisition;

constexpr double rate = 44100.0;
constexpr double msPerSample = 1000.0 / rate;
constexpr int loopFrames = 4410;      // whole periods of every multiple of 10 Hz
constexpr double step = 1.0 / 127.0;  // one step of the 8-bit input

using testsignals::Shape;

// `periods` whole periods of a shape in the 4410-frame loop: the frequency is periods * 10 Hz exactly.
std::vector<double> loopOf(Shape shape, double periods, double amplitude, double offset = 0.0, double duty = 0.5)
{
    return testsignals::waveform(shape, loopFrames, periods, amplitude, offset, duty);
}

QString labelText(int control)
{
    auto *label = qobject_cast<QLabel *>(uitest::control(osciloscop, control));
    return label ? label->text() : QString();
}

// The measurements a channel's readout shows; has... false where it shows "---".
struct Shown {
    bool hasFrequency = false, hasDuty = false;
    double frequency = 0, periodMs = 0, vpp = 0, mean = 0, rms = 0, rmsAC = 0, duty = 0;
};

Shown shownMeasurements(int control)
{
    const std::string text = labelText(control).toStdString();
    Shown s;
    s.hasFrequency = std::sscanf(text.c_str(), "f %lf Hz T %lf ms", &s.frequency, &s.periodMs) == 2;
    const size_t second = text.find("Vpp");
    if (second != std::string::npos)
        std::sscanf(text.c_str() + second, "Vpp %lf FS mean %lf FS RMS %lf FS AC %lf FS", &s.vpp, &s.mean, &s.rms,
                    &s.rmsAC);
    const size_t duty = text.find("duty");
    s.hasDuty = duty != std::string::npos && std::sscanf(text.c_str() + duty, "duty %lf %%", &s.duty) == 1;
    return s;
}

double axisMin(QwtPlot::Axis axis)
{
    return uitest::graph(osciloscop, OSCILOSCOP_GRAPH)->axisScaleDiv(axis).lowerBound();
}
double axisMax(QwtPlot::Axis axis)
{
    return uitest::graph(osciloscop, OSCILOSCOP_GRAPH)->axisScaleDiv(axis).upperBound();
}
bool axisShown(QwtPlot::Axis axis) { return uitest::graph(osciloscop, OSCILOSCOP_GRAPH)->axisEnabled(axis); }

TEST_F(Oscilloscope, DefaultsDrawEachBlockFromItsFirstSampleOnTheWholeInputScale)
{
    playSignal(loopOf(Shape::Sine, 100, 0.8), loopOf(Shape::Sine, 9, 0.8));
    ASSERT_TRUE(awaitFreshOscilloscope());
    displayNow();

    const auto drawn = plots();
    ASSERT_EQ(drawn.size(), 2u);
    const double *buffers[2] = {bufferAchizCanal1, bufferAchizCanal2};
    for (size_t c = 0; c < 2; c++) {
        ASSERT_EQ(drawn[c].y.size(), 2048u);
        EXPECT_EQ(drawn[c].xAxis, QwtPlot::xBottom);
        EXPECT_EQ(drawn[c].yAxis, QwtPlot::yLeft);
        for (size_t i = 0; i < 2048; i++) {
            ASSERT_EQ(drawn[c].y[i], buffers[c][i]);
            ASSERT_DOUBLE_EQ(drawn[c].x[i], i * msPerSample);
        }
    }
    // One time axis of 10 divisions over the block, the Part's ±1.2 FS, no second axis, no trigger mark.
    EXPECT_DOUBLE_EQ(axisMax(QwtPlot::xBottom), 2048 * msPerSample);
    EXPECT_DOUBLE_EQ(axisMin(QwtPlot::yLeft), -1.2);
    EXPECT_DOUBLE_EQ(axisMax(QwtPlot::yLeft), 1.2);
    EXPECT_FALSE(axisShown(QwtPlot::xTop));
    EXPECT_FALSE(axisShown(QwtPlot::yRight));
    QwtPlot::Axis markerAxis;
    double level = 0;
    EXPECT_FALSE(uitest::graph(osciloscop, OSCILOSCOP_GRAPH)->lineMarker(1, markerAxis, level));
    EXPECT_EQ(labelText(OSCILOSCOP_STARE_DECLANSARE), "");
    EXPECT_EQ(shown(OSCILOSCOP_FRECVENTA_CANAL1), "1012.06 Hz");  // the period count, as before
}

struct ZoomCase {
    double zoom1, zoom2;
};

class OscilloscopeChannelZoom : public Oscilloscope, public ::testing::WithParamInterface<ZoomCase> {};

// With different zooms the x axis used to follow the longer trace: the shorter one stopped part way across
// and its time per division disagreed with the grid.
TEST_P(OscilloscopeChannelZoom, EachTraceSpansTheScreenOnAnAxisThatAgreesWithItsReadout)
{
    const ZoomCase zoom = GetParam();
    playSignal(loopOf(Shape::Sine, 100, 0.5), loopOf(Shape::Sine, 30, 0.5));
    SetCtrlVal(osciloscop, OSCILOSCOP_ZOOM_CANAL1, zoom.zoom1);
    SetCtrlVal(osciloscop, OSCILOSCOP_ZOOM_CANAL2, zoom.zoom2);
    ASSERT_TRUE(awaitFreshOscilloscope());
    displayNow();

    const auto drawn = plots();
    ASSERT_EQ(drawn.size(), 2u);
    const double zooms[2] = {zoom.zoom1, zoom.zoom2};
    const int readouts[2] = {OSCILOSCOP_TIMP_DIV_CANAL1, OSCILOSCOP_TIMP_DIV_CANAL2};
    for (size_t c = 0; c < 2; c++) {
        SCOPED_TRACE("channel " + std::to_string(c + 1));
        const QwtPlot::Axis axis = drawn[c].xAxis;
        const double span = axisMax(axis) - axisMin(axis);
        // The trunc(2048 / zoom) samples drawn reach within two sample intervals of the right edge of their
        // own axis (in ms at these zooms).
        EXPECT_GE(drawn[c].x.back(), axisMax(axis) - 2 * msPerSample);
        EXPECT_LE(drawn[c].x.back(), axisMax(axis));
        double perDivision = 0;
        GetCtrlVal(osciloscop, readouts[c], &perDivision);
        EXPECT_NEAR(span / 10.0, perDivision, 0.0005);
        EXPECT_NEAR(perDivision, 2048000.0 / (44100.0 * 10.0 * zooms[c]), 0.0005);
    }
    EXPECT_EQ(drawn[0].xAxis, QwtPlot::xBottom);
    EXPECT_EQ(drawn[1].xAxis, zoom.zoom1 == zoom.zoom2 ? QwtPlot::xBottom : QwtPlot::xTop);
    EXPECT_EQ(axisShown(QwtPlot::xTop), zoom.zoom1 != zoom.zoom2);
}

const ZoomCase zoomCases[] = {{1, 1}, {1, 2.5}, {4, 1}, {3, 7}, {2, 2}};

INSTANTIATE_TEST_SUITE_P(Zoom, OscilloscopeChannelZoom, ::testing::ValuesIn(zoomCases));

TEST_F(Oscilloscope, AHighZoomCountsItsAxisInMicroseconds)
{
    SetCtrlVal(osciloscop, OSCILOSCOP_ZOOM_CANAL1, 100.0);
    SetCtrlVal(osciloscop, OSCILOSCOP_ZOOM_CANAL2, 100.0);
    ASSERT_TRUE(awaitFreshOscilloscope());
    displayNow();
    EXPECT_NEAR(axisMax(QwtPlot::xBottom), 2048.0 / 100.0 / rate * 1e6, 1e-9);
    EXPECT_TRUE(uitest::graph(osciloscop, OSCILOSCOP_GRAPH)->axisTitle(QwtPlot::xBottom).text().contains("µs"));
}

TEST_F(Oscilloscope, VerticalScaleAndPositionOfOneChannelGiveItTheRightAxis)
{
    playSignal(loopOf(Shape::Sine, 100, 0.05), loopOf(Shape::Sine, 30, 0.5));
    SetCtrlVal(osciloscop, OSCILOSCOP_SCALA_CANAL1, 6);  // 0.02 FS/div
    SetCtrlVal(osciloscop, OSCILOSCOP_POZITIE_CANAL1, 1.0);
    ASSERT_TRUE(awaitFreshOscilloscope());
    displayNow();
    EXPECT_DOUBLE_EQ(axisMin(QwtPlot::yLeft), -5 * 0.02);
    EXPECT_DOUBLE_EQ(axisMax(QwtPlot::yLeft), 3 * 0.02);
    ASSERT_TRUE(axisShown(QwtPlot::yRight));
    EXPECT_DOUBLE_EQ(axisMin(QwtPlot::yRight), -1.2);
    EXPECT_DOUBLE_EQ(axisMax(QwtPlot::yRight), 1.2);
    const auto drawn = plots();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].yAxis, QwtPlot::yRight);

    // A channel switched off is not drawn.
    SetCtrlVal(osciloscop, OSCILOSCOP_PORNIT_CANAL2, 0);
    displayNow();
    ASSERT_EQ(plots().size(), 1u);
    EXPECT_EQ(plots()[0].colour, VAL_GREEN);
    EXPECT_EQ(labelText(OSCILOSCOP_MASURATORI_CANAL2), "Channel off");
}

struct SignalCase {
    const char *name;
    Shape shape;
    double periods;  // in the loop: frequency periods * 10 Hz
    double amplitude, offset, duty;
    double rmsAC;  // about the mean, per unit of amplitude
};

void PrintTo(const SignalCase &c, std::ostream *out) { *out << c.name; }

class OscilloscopeMeasures : public Oscilloscope, public ::testing::WithParamInterface<SignalCase> {};

// Bounds: frequency 0.05 % (0.5 % below 0.2 FS of amplitude); levels within two steps of the 8-bit input
// (the output truncates), plus, for edges that fall between samples, one sample's share of the period
// of the swing (a triangle's peaks: its rise over a sample); duty within one sample's share of the period.
TEST_P(OscilloscopeMeasures, ShowsTheSignalsExactValues)
{
    const SignalCase &c = GetParam();
    playSignal(loopOf(c.shape, c.periods, c.amplitude, c.offset, c.duty), loopOf(Shape::Constant, 0, 0, 0.25));
    ASSERT_TRUE(awaitFreshOscilloscope());
    displayNow();

    const Shown m = shownMeasurements(OSCILOSCOP_MASURATORI_CANAL1);
    const double frequency = c.periods * 10.0;
    ASSERT_TRUE(m.hasFrequency) << labelText(OSCILOSCOP_MASURATORI_CANAL1).toStdString();
    EXPECT_NEAR(m.frequency, frequency, frequency * (c.amplitude < 0.2 ? 5e-3 : 5e-4));
    EXPECT_NEAR(m.periodMs, 1000.0 / frequency, 1000.0 / frequency * (c.amplitude < 0.2 ? 5e-3 : 5e-4) + 1e-4);
    const double perSample = c.shape == Shape::Triangle ? 4.0 * c.amplitude * frequency / rate : 0.0;
    EXPECT_NEAR(m.vpp, 2.0 * c.amplitude, 2 * step + perSample);
    const double mean = c.offset + (c.shape == Shape::Square ? c.amplitude * (2.0 * c.duty - 1.0) : 0.0);
    const double levels = 2 * step + (c.shape == Shape::Sine ? 0.0 : 2.0 * c.amplitude * frequency / rate);
    EXPECT_NEAR(m.mean, mean, levels);
    EXPECT_NEAR(m.rmsAC, c.rmsAC * c.amplitude, levels);
    EXPECT_NEAR(m.rms, std::hypot(mean, c.rmsAC * c.amplitude), levels);
    EXPECT_EQ(m.hasDuty, c.shape == Shape::Square);
    if (c.shape == Shape::Square) {
        EXPECT_NEAR(m.duty, 100.0 * c.duty, 100.0 * frequency / rate + 0.1);
    }

    // Channel 2 holds a constant 0.25: no period, its level as mean and rms.
    const Shown dc = shownMeasurements(OSCILOSCOP_MASURATORI_CANAL2);
    EXPECT_FALSE(dc.hasFrequency);
    EXPECT_TRUE(labelText(OSCILOSCOP_MASURATORI_CANAL2).startsWith("f ---  T ---"));
    EXPECT_NEAR(dc.mean, 0.25, 2 * step);
    EXPECT_NEAR(dc.rms, 0.25, 2 * step);
    EXPECT_EQ(dc.vpp, 0.0);
    EXPECT_EQ(dc.rmsAC, 0.0);
}

// A 1000 Hz sine at 0.5 FS with noise 17 dB below it (uniform, of power 0.0025 against 0.125): noise moves
// samples near each crossing across the level and back, and each crossing must still count once. Six reads,
// from six blocks of the loop, each within 0.5 %.
TEST_F(Oscilloscope, NoisySineReadsItsFrequencyWithinHalfAPercent)
{
    std::vector<double> noisy = loopOf(Shape::Sine, 100, 0.5);
    std::vector<double> noise(noisy.size());
    WhiteNoise(static_cast<int>(noise.size()), 0.5 * std::sqrt(3.0 / 100.0), 17, noise.data());
    for (size_t i = 0; i < noisy.size(); i++)
        noisy[i] += noise[i];
    playSignal(noisy, noisy);
    for (int read = 0; read < 6; read++) {
        ASSERT_TRUE(awaitFreshOscilloscope());
        displayNow();
        const Shown m = shownMeasurements(OSCILOSCOP_MASURATORI_CANAL1);
        ASSERT_TRUE(m.hasFrequency) << labelText(OSCILOSCOP_MASURATORI_CANAL1).toStdString();
        EXPECT_NEAR(m.frequency, 1000.0, 5.0) << "read " << read;
    }
}

const SignalCase signalCases[] = {
    {"sine 100 Hz 0.5 FS", Shape::Sine, 10, 0.5, 0.0, 0.5, M_SQRT1_2},
    {"sine 1 kHz 0.5 FS", Shape::Sine, 100, 0.5, 0.0, 0.5, M_SQRT1_2},
    {"sine 15 kHz 0.5 FS", Shape::Sine, 1500, 0.5, 0.0, 0.5, M_SQRT1_2},
    {"sine 440 Hz 0.1 FS", Shape::Sine, 44, 0.1, 0.0, 0.5, M_SQRT1_2},
    {"sine 5 kHz 0.8 FS on 0.1", Shape::Sine, 500, 0.8, 0.1, 0.5, M_SQRT1_2},
    {"square 250 Hz", Shape::Square, 25, 0.6, 0.0, 0.5, 1.0},
    {"square 2 kHz duty 25 %", Shape::Square, 200, 0.4, 0.0, 0.25, 2.0 * std::sqrt(0.25 * 0.75)},
    {"square 700 Hz duty 70 % on -0.2", Shape::Square, 70, 0.5, -0.2, 0.7, 2.0 * std::sqrt(0.7 * 0.3)},
    {"triangle 300 Hz", Shape::Triangle, 30, 0.9, 0.0, 0.5, 1.0 / std::sqrt(3.0)},
    {"triangle 3 kHz on 0.3", Shape::Triangle, 300, 0.3, 0.3, 0.5, 1.0 / std::sqrt(3.0)},
};

INSTANTIATE_TEST_SUITE_P(Signals, OscilloscopeMeasures, ::testing::ValuesIn(signalCases));

// The phase of a drawn sine of known frequency at the screen's time 0, in samples (a least-squares fit of
// a sine and a cosine): where the trace puts a rising crossing of 0.
double risingZeroAt(const BenchGraph::DrawnPlot &trace, double frequency)
{
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (size_t i = 0; i < trace.x.size(); i++) {
        const double w = 2.0 * M_PI * frequency * trace.x[i] / 1000.0;
        ss += std::sin(w) * std::sin(w);
        sc += std::sin(w) * std::cos(w);
        cc += std::cos(w) * std::cos(w);
        ys += trace.y[i] * std::sin(w);
        yc += trace.y[i] * std::cos(w);
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;  // y ≈ a sin(w) + b cos(w) = r sin(w + phi)
    const double b = (yc * ss - ys * sc) / det;
    return -std::atan2(b, a) / (2.0 * M_PI * frequency) * rate;
}

struct TriggerCase {
    int source;    // 0 channel 1, 1 channel 2
    int slope;     // 0 rising, 1 falling
    int position;  // 0 left edge, 1 10 % in
};

void PrintTo(const TriggerCase &c, std::ostream *out)
{
    *out << "channel " << c.source + 1 << (c.slope ? " falling" : " rising") << (c.position ? " 10 %" : " edge");
}

class OscilloscopeTrigger : public Oscilloscope, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(OscilloscopeTrigger, HoldsASteadySineStillOverTwentyTraces)
{
    const TriggerCase c = GetParam();
    const double frequencies[2] = {1000.0, 700.0};
    playSignal(loopOf(Shape::Sine, 100, 0.5), loopOf(Shape::Sine, 70, 0.6));
    SetCtrlVal(osciloscop, OSCILOSCOP_MOD_DECLANSARE, 2);  // Normal
    SetCtrlVal(osciloscop, OSCILOSCOP_SURSA_DECLANSARE, c.source);
    SetCtrlVal(osciloscop, OSCILOSCOP_PANTA_DECLANSARE, c.slope);
    SetCtrlVal(osciloscop, OSCILOSCOP_LOC_DECLANSARE, c.position);
    SetCtrlVal(osciloscop, OSCILOSCOP_ZOOM_CANAL1, 2.0);
    SetCtrlVal(osciloscop, OSCILOSCOP_ZOOM_CANAL2, 2.0);
    ASSERT_TRUE(awaitFreshOscilloscope());

    const double frequency = frequencies[c.source];
    const double period = rate / frequency;
    // The trigger point on screen, in samples from the left edge; a falling crossing is half a period on.
    const double triggerAt = c.position ? 0.1 * 1024 : 0.0;
    const double expected = triggerAt - (c.slope ? period / 2.0 : 0.0);
    std::vector<double> phases;
    for (int trace = 0; trace < 20; trace++) {
        ASSERT_TRUE(awaitBlocks(1));
        displayNow();
        ASSERT_EQ(labelText(OSCILOSCOP_STARE_DECLANSARE), "Trig'd");
        const auto drawn = plots();
        ASSERT_EQ(drawn.size(), 2u);
        double phase = risingZeroAt(drawn[static_cast<size_t>(c.source)], frequency) - expected;
        phase -= period * std::round(phase / period);
        phases.push_back(phase);
    }
    for (size_t k = 0; k < phases.size(); k++) {
        EXPECT_NEAR(phases[k], 0.0, 0.25) << "trace " << k;  // at the level crossing
        if (k > 0) {
            EXPECT_NEAR(phases[k], phases[k - 1], 0.1) << "trace " << k;  // and still
        }
    }
    QwtPlot::Axis axis;
    double level = 1;
    ASSERT_TRUE(uitest::graph(osciloscop, OSCILOSCOP_GRAPH)->lineMarker(1, axis, level));
    EXPECT_EQ(level, 0.0);
    EXPECT_EQ(axis, QwtPlot::yLeft);
}

const TriggerCase triggerCases[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1}, {1, 1, 1}};

INSTANTIATE_TEST_SUITE_P(SourcesAndSlopes, OscilloscopeTrigger, ::testing::ValuesIn(triggerCases));

// Where a drawn trace starts in the previous block followed by the latest (0 to 4095), or -1 when its
// points are not consecutive samples of the two.
int traceStart(const std::vector<double> &trace)
{
    std::vector<double> both(bufferAchizAnteriorCanal1, bufferAchizAnteriorCanal1 + 2048);
    both.insert(both.end(), bufferAchizCanal1, bufferAchizCanal1 + 2048);
    for (size_t start = 0; start + trace.size() <= both.size(); start++)
        if (std::equal(trace.begin(), trace.end(), both.begin() + static_cast<long>(start)))
            return static_cast<int>(start);
    return -1;
}

TEST_F(Oscilloscope, PreTriggerSamplesComeFromThePreviousBlockWhenTheBlocksAreContiguous)
{
    // 1003 Hz in a one-second loop: no stretch of 2048 samples repeats within two blocks.
    playSignal(testsignals::waveform(Shape::Sine, 44100, 1003, 0.5), testsignals::waveform(Shape::Sine, 44100, 700, 0.6));
    SetCtrlVal(osciloscop, OSCILOSCOP_MOD_DECLANSARE, 2);  // Normal
    SetCtrlVal(osciloscop, OSCILOSCOP_LOC_DECLANSARE, 1);  // 10 % in
    ASSERT_TRUE(awaitFreshOscilloscope());
    const double edge = axisMax(QwtPlot::xBottom);
    const auto triggerTenPercentIn = [](const BenchGraph::DrawnPlot &trace) {
        const double period = rate / 1003.0;
        const double phase = risingZeroAt(trace, 1003.0) - 0.1 * 2048;
        return phase - period * std::round(phase / period);
    };

    // Contiguous: the whole screen, starting in the previous block, the trigger point 10 % in (a rising zero
    // of the sine in the latest block).
    ASSERT_TRUE(uitest::waitUntil([] { return blocAchizContiguu == 1; }));
    displayNow();
    auto drawn = plots();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_LE(drawn[0].x.front(), msPerSample);
    EXPECT_GE(drawn[0].x.back(), edge - 2 * msPerSample);
    const int start = traceStart(drawn[0].y);
    EXPECT_GE(start, 2048 - 205);
    EXPECT_LT(start, 2048);
    EXPECT_NEAR(triggerTenPercentIn(drawn[0]), 0.0, 0.25);

    // After a gap only the latest block is held, in which no screen of 2048 samples is whole: the crossings
    // wait for the blocks that follow, and nothing is drawn meanwhile.
    blocAchizContiguu = 0;
    displayNow();
    EXPECT_EQ(labelText(OSCILOSCOP_STARE_DECLANSARE), "Trig'd");
    EXPECT_EQ(plots()[0].handle, drawn[0].handle);
    blocAchizContiguu = 1;
    SetCtrlVal(osciloscop, OSCILOSCOP_ASC_ECRAN, 1);  // the panel's ticks leave the screen to the test
    ASSERT_TRUE(awaitBlocks(1));
    SetCtrlVal(osciloscop, OSCILOSCOP_ASC_ECRAN, 0);
    displayNow();
    drawn = plots();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_LE(drawn[0].x.front(), msPerSample);
    EXPECT_GE(drawn[0].x.back(), edge - 2 * msPerSample);
    EXPECT_NEAR(triggerTenPercentIn(drawn[0]), 0.0, 0.25);
}

// A panel freshly loaded (as after a restart) with the trigger on Normal and a silent input draws no trace:
// until the first one its time per division and period count show "---", never a value nothing measured.
TEST_F(Oscilloscope, BeforeTheFirstTraceTheTraceReadoutsShowDashes)
{
    const int shownPanel = osciloscop;
    const int fresh = LoadPanel(0, "osciloscop.uir", 1);
    ASSERT_GT(fresh, 0);
    const int readouts[] = {OSCILOSCOP_TIMP_DIV_CANAL1, OSCILOSCOP_TIMP_DIV_CANAL2, OSCILOSCOP_FRECVENTA_CANAL1,
                            OSCILOSCOP_FRECVENTA_CANAL2};
    for (int control : readouts)
        EXPECT_EQ(shownText(fresh, control), "---") << "control " << control;
    // Its display ticks on silence under Normal: still no trace, still "---".
    osciloscop = fresh;
    SetCtrlVal(fresh, OSCILOSCOP_MOD_DECLANSARE, 2);
    std::fill(bufferAchizCanal1, bufferAchizCanal1 + LUNGIME_BLOC, 0.0);
    std::fill(bufferAchizCanal2, bufferAchizCanal2 + LUNGIME_BLOC, 0.0);
    blocAchizContiguu = 0;
    displayNow();
    displayNow();
    EXPECT_EQ(labelText(OSCILOSCOP_STARE_DECLANSARE), "Waiting");
    for (int control : readouts)
        EXPECT_EQ(shownText(fresh, control), "---") << "control " << control;
    // The first trace brings their values: a sine over two blocks that follow one another (a screen of
    // 2048 samples from a crossing needs the block after it).
    const std::vector<double> sine = loopOf(Shape::Sine, 100, 0.5);
    for (int block = 0; block < 2; block++) {
        for (int i = 0; i < LUNGIME_BLOC; i++) {
            const double x = sine[static_cast<size_t>(block * LUNGIME_BLOC + i)];
            bufferAchizBinCanal1[i] = static_cast<short>(std::lround(x * 127.0));
            bufferAchizBinCanal2[i] = bufferAchizBinCanal1[i];
        }
        PrimesteBlocAchizitionat(block);
    }
    displayNow();
    EXPECT_EQ(labelText(OSCILOSCOP_STARE_DECLANSARE), "Trig'd");
    EXPECT_EQ(shownText(fresh, OSCILOSCOP_TIMP_DIV_CANAL1), "4.644 ms/div");
    EXPECT_EQ(shownText(fresh, OSCILOSCOP_FRECVENTA_CANAL1), "1012.06 Hz");
    osciloscop = shownPanel;
}

TEST_F(Oscilloscope, AutoFallsBackOnSilenceAndNormalKeepsTheLastTrace)
{
    SetCtrlVal(osciloscop, OSCILOSCOP_MOD_DECLANSARE, 1);  // Auto
    SetCtrlVal(osciloscop, OSCILOSCOP_NIVEL_DECLANSARE, 0.2);
    playSignal(loopOf(Shape::Sine, 100, 0.5), loopOf(Shape::Sine, 100, 0.5));
    ASSERT_TRUE(uitest::waitUntil([] { return labelText(OSCILOSCOP_STARE_DECLANSARE) == "Trig'd"; }));

    stopSignal();
    ASSERT_TRUE(uitest::waitUntil([] { return labelText(OSCILOSCOP_STARE_DECLANSARE) == "Auto"; }));
    ASSERT_TRUE(awaitBlocks(1));
    displayNow();
    EXPECT_EQ(labelText(OSCILOSCOP_STARE_DECLANSARE), "Auto");
    const auto untriggered = plots();
    ASSERT_EQ(untriggered.size(), 2u);
    EXPECT_EQ(untriggered[0].x.front(), 0.0);
    EXPECT_EQ(untriggered[0].y.front(), bufferAchizCanal1[0]);  // from the block's first sample

    // Normal: a trace on the sine, then silence keeps it.
    SetCtrlVal(osciloscop, OSCILOSCOP_MOD_DECLANSARE, 2);
    playSignal(loopOf(Shape::Sine, 100, 0.5), loopOf(Shape::Sine, 100, 0.5));
    ASSERT_TRUE(uitest::waitUntil([] { return labelText(OSCILOSCOP_STARE_DECLANSARE) == "Trig'd"; }));
    stopSignal();
    ASSERT_TRUE(uitest::waitUntil([] { return labelText(OSCILOSCOP_STARE_DECLANSARE) == "Waiting"; }));
    const auto kept = plots();
    const QString keptMeasurements = labelText(OSCILOSCOP_MASURATORI_CANAL1);
    ASSERT_TRUE(awaitFreshOscilloscope());
    ASSERT_TRUE(awaitOscilloscopeDisplays(3));
    const auto later = plots();
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[0].handle, kept[0].handle);
    // The measurements of the sine's last trace (the last block with a crossing), frozen with it.
    EXPECT_EQ(labelText(OSCILOSCOP_MASURATORI_CANAL1), keptMeasurements);
    EXPECT_GT(shownMeasurements(OSCILOSCOP_MASURATORI_CANAL1).vpp, 0.5);
}

// A burst: 5 ms of a 1 kHz sine in every second of silence.
std::vector<double> burstLoop()
{
    std::vector<double> x(44100, 0.0);
    for (int i = 0; i < 220; i++)
        x[static_cast<size_t>(i)] = 0.7 * std::sin(2.0 * M_PI * 1000.0 * i / rate);
    return x;
}

TEST_F(Oscilloscope, SingleCatchesOneBurstAndStopsUntilReArmed)
{
    SetCtrlVal(osciloscop, OSCILOSCOP_MOD_DECLANSARE, 3);  // Single
    SetCtrlVal(osciloscop, OSCILOSCOP_NIVEL_DECLANSARE, 0.3);
    ASSERT_TRUE(awaitFreshOscilloscope());
    ASSERT_TRUE(awaitOscilloscopeDisplays(2));
    EXPECT_EQ(labelText(OSCILOSCOP_STARE_DECLANSARE), "Armed");

    playSignal(burstLoop(), std::vector<double>(44100, 0.0));
    ASSERT_TRUE(uitest::waitUntil([] { return labelText(OSCILOSCOP_STARE_DECLANSARE) == "Stopped"; }, 4000));
    const auto caught = plots();
    ASSERT_EQ(caught.size(), 2u);
    double highest = -1.0;
    for (double y : caught[0].y)
        highest = std::max(highest, y);
    EXPECT_GT(highest, 0.6);  // the burst is on the screen

    // Nothing more is drawn, though the burst comes again.
    ASSERT_TRUE(awaitBlocks(25));
    ASSERT_TRUE(awaitOscilloscopeDisplays(2));
    EXPECT_EQ(labelText(OSCILOSCOP_STARE_DECLANSARE), "Stopped");
    EXPECT_EQ(plots()[0].handle, caught[0].handle);

    uitest::click(osciloscop, OSCILOSCOP_REARMARE);
    ASSERT_TRUE(awaitOscilloscopeDisplays(1));
    ASSERT_TRUE(uitest::waitUntil([] { return labelText(OSCILOSCOP_STARE_DECLANSARE) == "Stopped"; }, 4000));
    EXPECT_NE(plots()[0].handle, caught[0].handle);
}

// A mouse event on the graph's canvas at a point of its bottom and left axes.
void mouseOnCanvas(QEvent::Type type, double x, double y)
{
    BenchGraph *graph = uitest::graph(osciloscop, OSCILOSCOP_GRAPH);
    const QPointF at(graph->transform(QwtPlot::xBottom, x), graph->transform(QwtPlot::yLeft, y));
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(graph->canvas(), &event);
}

void keyOnCanvas(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(uitest::graph(osciloscop, OSCILOSCOP_GRAPH)->canvas(), &event);
}

TEST_F(Oscilloscope, CursorsMeasureTimeAndLevelDifferencesByMouseAndKeys)
{
    // A screen at this test's settings first: the graph keeps the axes of the last screen drawn.
    ASSERT_TRUE(awaitFreshOscilloscope());
    uitest::click(osciloscop, OSCILOSCOP_ASC_ECRAN);  // cursors measure a frozen screen too
    EXPECT_EQ(labelText(OSCILOSCOP_CITIRE_CURSOARE), "");
    uitest::click(osciloscop, OSCILOSCOP_CURSOARE);
    GraphCursors *cursors = uitest::graph(osciloscop, OSCILOSCOP_GRAPH)->measureCursors();
    ASSERT_NE(cursors, nullptr);
    EXPECT_TRUE(cursors->isVisible());
    // At a quarter and three quarters of the screen: half the 46.44 ms across, half the 2.4 FS up.
    EXPECT_EQ(labelText(OSCILOSCOP_CITIRE_CURSOARE), "Δt 23.220 ms\n1/Δt 43.07 Hz\nΔV1 1.200 FS\nΔV2 1.200 FS");

    // Cursor 2 dragged to 30 ms; cursor 3 to -1.0 FS.
    const double block = 2048 * msPerSample;
    mouseOnCanvas(QEvent::MouseButtonPress, 0.75 * block, 0.0);
    mouseOnCanvas(QEvent::MouseMove, 30.0, 0.0);
    mouseOnCanvas(QEvent::MouseButtonRelease, 30.0, 0.0);
    double x = 0, y = 0;
    ASSERT_EQ(GetGraphCursor(osciloscop, OSCILOSCOP_GRAPH, 2, &x, &y), 0);
    EXPECT_NEAR(x, 30.0, 0.2);  // within a pixel
    mouseOnCanvas(QEvent::MouseButtonPress, 10.0, -0.6);
    mouseOnCanvas(QEvent::MouseMove, 10.0, -1.0);
    mouseOnCanvas(QEvent::MouseButtonRelease, 10.0, -1.0);
    ASSERT_EQ(GetGraphCursor(osciloscop, OSCILOSCOP_GRAPH, 3, &x, &y), 0);
    EXPECT_NEAR(y, -1.0, 0.02);
    double x1 = 0, x2 = 0, y3 = 0, y4 = 0;
    GetGraphCursor(osciloscop, OSCILOSCOP_GRAPH, 1, &x1, &y);
    GetGraphCursor(osciloscop, OSCILOSCOP_GRAPH, 2, &x2, &y);
    GetGraphCursor(osciloscop, OSCILOSCOP_GRAPH, 3, &x, &y3);
    GetGraphCursor(osciloscop, OSCILOSCOP_GRAPH, 4, &x, &y4);
    char expected[160];
    std::snprintf(expected, sizeof expected, "Δt %.3f ms\n1/Δt %.2f Hz\nΔV1 %.3f FS\nΔV2 %.3f FS", x2 - x1,
                  1000.0 / (x2 - x1), y4 - y3, y4 - y3);
    EXPECT_EQ(labelText(OSCILOSCOP_CITIRE_CURSOARE), expected);

    // Keys: 1 chooses cursor 1, Shift+Right moves it a 20th of the screen; 4 and Down move cursor 4 a 200th.
    keyOnCanvas(Qt::Key_1);
    keyOnCanvas(Qt::Key_Right, Qt::ShiftModifier);
    GetGraphCursor(osciloscop, OSCILOSCOP_GRAPH, 1, &x, &y);
    EXPECT_NEAR(x, x1 + (axisMax(QwtPlot::xBottom) - axisMin(QwtPlot::xBottom)) / 20.0, 1e-9);
    keyOnCanvas(Qt::Key_4);
    keyOnCanvas(Qt::Key_Down);
    GetGraphCursor(osciloscop, OSCILOSCOP_GRAPH, 4, &x, &y);
    EXPECT_NEAR(y, y4 - 2.4 / 200.0, 1e-9);

    // Channel 2 at another zoom and scale: its own Δt and ΔV.
    uitest::click(osciloscop, OSCILOSCOP_ASC_ECRAN);
    SetCtrlVal(osciloscop, OSCILOSCOP_ZOOM_CANAL2, 4.0);
    SetCtrlVal(osciloscop, OSCILOSCOP_SCALA_CANAL2, 3);  // 0.2 FS/div
    ASSERT_TRUE(awaitOscilloscopeDisplays(1));
    EXPECT_TRUE(labelText(OSCILOSCOP_CITIRE_CURSOARE).contains("\nΔt2 "));

    uitest::click(osciloscop, OSCILOSCOP_CURSOARE);
    EXPECT_FALSE(cursors->isVisible());
    EXPECT_EQ(labelText(OSCILOSCOP_CITIRE_CURSOARE), "");
}

// A 16-bit reading of a full-scale square, 10 % duty: levels in five decimals, the duty cycle on a line of
// its own, and the window as it was with 8-bit readings.
TEST_F(Oscilloscope, SixteenBitReadingsKeepTheWindowsSize)
{
    QWidget *window = uitest::panelWindow(osciloscop);
    displayNow();
    QApplication::processEvents();
    const QSize size = window->size();
    const QSize minimum = window->minimumSizeHint();
    struct SixteenBits {
        SixteenBits() { AlegeBitii(16); }
        ~SixteenBits() { AlegeBitii(8); }
    } sixteenBits;
    for (int i = 0; i < LUNGIME_BLOC; i++) {
        bufferAchizBinCanal1[i] = bufferAchizBinCanal2[i] = i % 200 < 20 ? 32767 : -32768;
    }
    PrimesteBlocAchizitionat(0);
    displayNow();
    QApplication::processEvents();
    const QStringList lines = labelText(OSCILOSCOP_MASURATORI_CANAL1).split('\n');
    ASSERT_EQ(lines.size(), 4) << labelText(OSCILOSCOP_MASURATORI_CANAL1).toStdString();
    EXPECT_TRUE(QRegularExpression("^Vpp \\d\\.\\d{5} FS  mean -\\d\\.\\d{5} FS$").match(lines[1]).hasMatch())
        << lines[1].toStdString();
    EXPECT_EQ(lines[3], "duty 10.0 %");
    EXPECT_EQ(window->size(), size);
    EXPECT_EQ(window->minimumSizeHint(), minimum);
}

TEST_F(Oscilloscope, PanelFitsIn1024By700AtItsMinimumSize)
{
    // At its largest: both channels' own axes shown and the cursors' readouts for two time axes.
    SetCtrlVal(osciloscop, OSCILOSCOP_ZOOM_CANAL2, 4.0);
    SetCtrlVal(osciloscop, OSCILOSCOP_SCALA_CANAL2, 3);
    uitest::click(osciloscop, OSCILOSCOP_CURSOARE);
    ASSERT_TRUE(awaitOscilloscopeDisplays(2));
    ASSERT_TRUE(labelText(OSCILOSCOP_CITIRE_CURSOARE).contains("Δt2"));
    ASSERT_TRUE(axisShown(QwtPlot::xTop) && axisShown(QwtPlot::yRight));
    const QSize minimum = uitest::panelWindow(osciloscop)->minimumSizeHint();
    EXPECT_LE(minimum.width(), 1024);
    EXPECT_LE(minimum.height(), 700);
}

}  // namespace
