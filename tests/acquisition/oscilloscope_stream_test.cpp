// The oscilloscope's screens drawn from the recording's history, on its real panel, headless: the time
// base's steps and the zoom and time-per-division readouts they give, Single traces that fill screens of
// many blocks with the crossing at the trigger position, peak detect keeping a one-sample spike on a 10 s
// screen, roll mode ending at the latest frame and stopped by Freeze, and a 2 Hz sine at 1 s/div on the
// loopback cable: 20 periods from contiguous blocks, a frame counter on channel 2 showing no frame missing
// or doubled, its frequency measured within 0.1 %.
#include "oscilloscope_fixture.h"
#include "osciloscop_baza_timp.h"
#include "ui_driver.h"

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <qwt_scale_div.h>
#include <qwt_scale_map.h>

namespace {

using namespace acquisition;

constexpr double rate = 44100.0;
// Milliseconds per division of the time base's items (0: by zoom).
constexpr double stepsMs[] = {0, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
constexpr int item5ms = 7, item10ms = 8, item20ms = 9, item100ms = 11, item1s = 14;

BenchGraph *screen() { return uitest::graph(osciloscop, OSCILOSCOP_GRAPH); }

QString labelText(int control)
{
    auto *label = qobject_cast<QLabel *>(uitest::control(osciloscop, control));
    return label ? label->text() : QString();
}

bool dimmed(int control) { return !uitest::control(osciloscop, control)->isEnabled(); }

// Samples on a screen of the time base's item.
double screenSamples(int item) { return stepsMs[item] / 1000.0 * rate * 10.0; }

class OscilloscopeStream : public Oscilloscope {
protected:
    void SetUp() override
    {
        Oscilloscope::SetUp();
        SetCtrlVal(osciloscop, OSCILOSCOP_RULARE, 0);
        chooseTimeBase(0);
    }

    void TearDown() override
    {
        SetCtrlVal(osciloscop, OSCILOSCOP_RULARE, 0);
        chooseTimeBase(0);
        Oscilloscope::TearDown();
    }

    // The axis's end, as painted, and how many samples a unit of it holds.
    static double edge()
    {
        screen()->replot();
        return screen()->axisScaleDiv(QwtPlot::xBottom).upperBound();
    }
};

TEST_F(OscilloscopeStream, EachTimeBaseStepSetsTheZoomAndTheReadoutsAndTheSpanDrawn)
{
    const std::vector<double> sine = sineLoop(2048 * 30, 30 * 2048 / 441.0, 0.5);
    chooseTimeBase(item1s);
    displayNow();  // the recording is kept from the first screen at a slow time base
    for (int block = 0; block < 30; block++)
        takeBlock(sine, block);
    for (int item = 1; item <= item1s; item++) {
        SCOPED_TRACE(stepsMs[item]);
        chooseTimeBase(item);
        displayNow();
        const double zoom = 2048.0 / screenSamples(item);
        double shownZoom = 0.0, perDivision = 0.0;
        GetCtrlVal(osciloscop, OSCILOSCOP_ZOOM_CANAL1, &shownZoom);
        GetCtrlVal(osciloscop, OSCILOSCOP_TIMP_DIV_CANAL1, &perDivision);
        EXPECT_NEAR(perDivision, stepsMs[item], 5e-4);
        EXPECT_NEAR(shownZoom, zoom, std::max(5e-4 * zoom, 1e-6)) << "the zoom shown is the step's";
        EXPECT_EQ(shownZoom < 1.0, screenSamples(item) > 2048) << "below 1: more than a block on the screen";
        EXPECT_TRUE(dimmed(OSCILOSCOP_ZOOM_CANAL1));
        EXPECT_TRUE(dimmed(OSCILOSCOP_ZOOM_CANAL2));
        EXPECT_EQ(dimmed(OSCILOSCOP_RULARE), stepsMs[item] < 100.0);
        // The axis spans the 10 divisions in its unit; the trace spans the screen's samples.
        const double unitsPerSecond = stepsMs[item] < 0.1 ? 1e6 : stepsMs[item] < 100.0 ? 1e3 : 1.0;
        EXPECT_NEAR(edge(), screenSamples(item) / rate * unitsPerSecond, 1e-9 * unitsPerSecond);
        const auto drawn = plots();
        ASSERT_EQ(drawn.size(), 2u);
        ASSERT_FALSE(drawn[0].x.empty());
        EXPECT_GE(drawn[0].x.front(), 0.0);
        EXPECT_LE(drawn[0].x.back(), edge());
        // Up to a block, the latest block from its first sample, as at every zoom.
        if (screenSamples(item) <= 2048) {
            EXPECT_EQ(drawn[0].x.size(), static_cast<size_t>(screenSamples(item)));
        }
    }
    // Back to each channel's zoom: the whole block again, zoom 1, the zooms for the user to set.
    chooseTimeBase(0);
    displayNow();
    double zoom = 0.0;
    GetCtrlVal(osciloscop, OSCILOSCOP_ZOOM_CANAL1, &zoom);
    EXPECT_EQ(zoom, 1.0);
    EXPECT_EQ(shown(OSCILOSCOP_TIMP_DIV_CANAL1), "4.644 ms/div");
    EXPECT_FALSE(dimmed(OSCILOSCOP_ZOOM_CANAL1));
    EXPECT_TRUE(dimmed(OSCILOSCOP_RULARE));
    EXPECT_EQ(plots()[0].x.size(), 2048u);
}

// The Time base menu's commands, through their actions (what their keys run).
TEST_F(OscilloscopeStream, FasterAndSlowerStepFromTheZoomShownAndStopAtTheEnds)
{
    struct Press {
        double zoom;  // by zoom before the press; 0: from the step before
        const char *command;
        int item;     // after it
    };
    const auto runCommand = [](const char *name) {
        auto *action = uitest::panelWindow(osciloscop)->findChild<QAction *>(name);
        ASSERT_NE(action, nullptr) << name;
        EXPECT_FALSE(action->shortcut().isEmpty()) << name << " has no key";
        action->trigger();
    };
    const Press presses[] = {
        {1.0, "BazaTimpMaiLentaOsc", item5ms},      // 4.644 ms/div: 5 ms/div is the next slower
        {1.0, "BazaTimpMaiRapidaOsc", item5ms - 1},  // and 2 ms/div the next faster
        {4.0, "BazaTimpMaiLentaOsc", item5ms - 1},   // 1.161 ms/div
        {0.0, "BazaTimpMaiLentaOsc", item5ms},
        {100.0, "BazaTimpMaiRapidaOsc", 1},          // 46.4 µs/div: none faster than 50 µs/div
        {0.0, "BazaTimpMaiRapidaOsc", 1},
    };
    for (const Press &press : presses) {
        if (press.zoom > 0.0) {
            chooseTimeBase(0);
            uitest::typeAndEnter(osciloscop, OSCILOSCOP_ZOOM_CANAL1, QString::number(press.zoom));
        }
        runCommand(press.command);
        int item = -1;
        GetCtrlVal(osciloscop, OSCILOSCOP_BAZA_TIMP, &item);
        EXPECT_EQ(item, press.item) << "zoom " << press.zoom;
    }
    chooseTimeBase(item1s);
    runCommand("BazaTimpMaiLentaOsc");
    int item = -1;
    GetCtrlVal(osciloscop, OSCILOSCOP_BAZA_TIMP, &item);
    EXPECT_EQ(item, item1s);
}

struct SlowBurstCase {
    const char *name;
    int timeBase;    // ring item
    double inBlock;  // where the crossing lies in its block, samples
    int position;    // 0 left edge, 1 10 % in
};

void PrintTo(const SlowBurstCase &c, std::ostream *out) { *out << c.name; }

class OscilloscopeSlowSingle : public OscilloscopeStream, public ::testing::WithParamInterface<SlowBurstCase> {};

// Single on a burst whose crossing lies in the fourth block of a synthesised recording: the trace caught
// fills a screen of several blocks, its pre-trigger samples from the blocks before the crossing. Every
// point drawn is a sample of the recording at its time on the screen, so the screen's start places the
// crossing at the trigger position within 0.1 sample, peak detect or not.
TEST_P(OscilloscopeSlowSingle, FillsTheScreenFromTheBlocksAroundTheCrossing)
{
    const SlowBurstCase c = GetParam();
    const double samples = screenSamples(c.timeBase);
    const int blocks = 3 + static_cast<int>(std::ceil(samples / LUNGIME_BLOC)) + 2;
    const double crossing = 3 * LUNGIME_BLOC + c.inBlock;
    const std::vector<double> recording = burstAt(crossing, blocks * LUNGIME_BLOC);
    chooseTimeBase(c.timeBase);
    displayNow();  // the recording is kept from the first screen at this time base
    SetCtrlVal(osciloscop, OSCILOSCOP_NIVEL_DECLANSARE, burstLevel);
    SetCtrlVal(osciloscop, OSCILOSCOP_LOC_DECLANSARE, c.position);
    takeBlock(recording, 0);
    displayNow();
    SetCtrlVal(osciloscop, OSCILOSCOP_MOD_DECLANSARE, 3);  // Single, armed from here
    displayNow();
    ASSERT_EQ(labelText(OSCILOSCOP_STARE_DECLANSARE), "Armed");
    for (int block = 1; block < blocks && labelText(OSCILOSCOP_STARE_DECLANSARE) != "Stopped"; block++) {
        takeBlock(recording, block);
        displayNow();
    }
    ASSERT_EQ(labelText(OSCILOSCOP_STARE_DECLANSARE), "Stopped") << "the burst was not caught";
    const auto drawn = plots();
    ASSERT_EQ(drawn.size(), 2u);
    const double end = edge();
    const double samplesPerUnit = samples / end;
    const double trigger = c.position ? 0.1 * samples : 0.0;
    // Drawn every sample, or two per column of peak detect: the screen from edge to edge either way.
    const double column = samples > 4096 ? samples / 2048 : 1.0;
    const auto &trace = drawn[0];
    ASSERT_GE(trace.x.size(), 2u);
    EXPECT_LE(trace.x.front() * samplesPerUnit, column) << "starts late";
    EXPECT_GE(trace.x.back() * samplesPerUnit, samples - 1.0 - column) << "stops short";
    double worst = 0.0;
    for (size_t k = 0; k < trace.x.size(); k++) {
        const double at = trace.x[k] * samplesPerUnit - trigger + crossing;
        const double sample = std::round(at);
        worst = std::max(worst, std::fabs(at - sample));
        ASSERT_GE(sample, 0.0);
        ASSERT_EQ(trace.y[k], std::lround(recording[static_cast<size_t>(sample)] * 127.0) / 127.0)
            << "point " << k << " is not the recording's sample " << sample;
    }
    EXPECT_LT(worst, 0.1) << "samples off the crossing's place";
    // The burst itself is on the screen, at the trigger position, 0.4 FS above the level.
    EXPECT_NEAR(*std::max_element(trace.y.begin(), trace.y.end()), 0.7, 1.0 / 127);
    EXPECT_EQ(drawn[1].x, drawn[0].x);  // channel 2 from the same instant
}

const SlowBurstCase slowBurstCases[] = {
    {"5 ms/div, first samples of a block, left edge", item5ms, 3.4, 0},
    {"5 ms/div, middle of a block, 10 % in", item5ms, 1024.6, 1},
    {"5 ms/div, last 10 samples of a block, 10 % in", item5ms, 2040.3, 1},
    {"10 ms/div, first samples of a block, 10 % in", item10ms, 3.4, 1},
    {"10 ms/div, last samples of a block, left edge", item10ms, 2046.7, 0},
    {"20 ms/div, middle of a block, left edge", item20ms, 1024.6, 0},
    {"100 ms/div, first samples of a block, 10 % in", item100ms, 0.6, 1},
    {"100 ms/div, middle of a block, left edge", item100ms, 1100.2, 0},
    {"100 ms/div, last samples of a block, 10 % in", item100ms, 2046.3, 1},
};

INSTANTIATE_TEST_SUITE_P(Placements, OscilloscopeSlowSingle, ::testing::ValuesIn(slowBurstCases));

// A 10 s screen of silence but for one sample: the envelope holds it, and the graph lights its pixel
// column up to the spike's row.
TEST_F(OscilloscopeStream, PeakDetectKeepsAOneSampleSpikeOnATenSecondScreen)
{
    constexpr int spikeAt = 300001;
    constexpr double spike = 100.0 / 127.0;
    chooseTimeBase(item1s);
    displayNow();  // the recording is kept from the first screen at this time base
    const int blocks = static_cast<int>(std::ceil(441000.0 / LUNGIME_BLOC)) + 1;
    // The recording starts where a screen starts, so the one drawn when it is whole holds the spike.
    const double first = static_cast<double>(numarBlocuriAchizitionate) * LUNGIME_BLOC;
    const double offset = std::fmod(441000.0 - std::fmod(first, 441000.0), 441000.0);
    const int lead = static_cast<int>(std::ceil(offset / LUNGIME_BLOC));
    std::vector<double> recording(static_cast<size_t>(lead + blocks + 1) * LUNGIME_BLOC, 0.0);
    const double screenStart = offset;
    const size_t spikeSample = static_cast<size_t>(screenStart) + spikeAt;
    recording[spikeSample] = spike;
    for (int block = 0; block < lead + blocks; block++)
        takeBlock(recording, block);
    displayNow();
    SetCtrlVal(osciloscop, OSCILOSCOP_ASC_ECRAN, 1);
    const auto drawn = plots();
    ASSERT_EQ(drawn.size(), 2u);
    const auto &trace = drawn[0];
    EXPECT_LE(trace.x.size(), 2u * 2048 + 1) << "peak detect draws two points per column";
    const auto top = std::max_element(trace.y.begin(), trace.y.end());
    ASSERT_EQ(*top, spike) << "the spike is lost";
    const double end = edge();
    const double spikeX = trace.x[static_cast<size_t>(top - trace.y.begin())];
    EXPECT_NEAR(spikeX * 441000.0 / end, spikeAt, 1e-6) << "drawn at its own time";

    // On the screen: the spike's pixel column is lit from the zero line up to the spike's row (by channel 2,
    // drawn over channel 1, which holds the same recording).
    QCoreApplication::processEvents();
    const QImage picture = screen()->canvas()->grab().toImage();
    const QwtScaleMap xMap = screen()->canvasMap(QwtPlot::xBottom);
    const QwtScaleMap yMap = screen()->canvasMap(QwtPlot::yLeft);
    const int column = static_cast<int>(std::lround(xMap.transform(spikeX)));
    const int zeroRow = static_cast<int>(std::lround(yMap.transform(0.0)));
    const int spikeRow = static_cast<int>(std::lround(yMap.transform(spike)));
    ASSERT_GT(zeroRow - spikeRow, 20);
    int lit = 0;
    for (int dx = -1; dx <= 1; dx++)
        for (int row = spikeRow + 1; row < zeroRow - 1; row++)
            lit += picture.pixelColor(column + dx, row) == QColor(255, 255, 0) ? 1 : 0;
    EXPECT_GE(lit, zeroRow - spikeRow - 3) << "the spike's column is not lit";

    SetCtrlVal(osciloscop, OSCILOSCOP_ASC_ECRAN, 0);
}

// Rolling at 100 ms/div on a synthesised ramp: the screen ends at the latest frame, moves left a block for
// each block, waits for no trigger, and Freeze stops it.
TEST_F(OscilloscopeStream, RollEndsAtTheLatestFrameAndScrollsUntilFrozen)
{
    std::vector<double> ramp(40 * LUNGIME_BLOC);
    for (size_t i = 0; i < ramp.size(); i++)
        ramp[i] = (static_cast<double>(i % 251) - 125.0) / 127.0;
    chooseTimeBase(item100ms);
    // Roll's key, as the panel's key command runs it.
    auto *rollKey = uitest::panelWindow(osciloscop)->findChild<QAction *>("key R");
    ASSERT_NE(rollKey, nullptr);
    rollKey->trigger();
    ASSERT_EQ(RulareActiva(), 1);
    displayNow();  // the recording is kept from the first screen rolling
    SetCtrlVal(osciloscop, OSCILOSCOP_MOD_DECLANSARE, 2);  // Normal, on a ramp that never crosses 0.9 FS
    SetCtrlVal(osciloscop, OSCILOSCOP_NIVEL_DECLANSARE, 0.9);
    const double samples = screenSamples(item100ms);
    std::vector<double> lastX;
    for (int block = 0; block < 30; block++) {
        SCOPED_TRACE(block);
        takeBlock(ramp, block);
        displayNow();
        EXPECT_EQ(labelText(OSCILOSCOP_STARE_DECLANSARE), "Roll");
        const auto drawn = plots();
        ASSERT_EQ(drawn.size(), 2u);
        const auto &trace = drawn[0];
        const double perSample = edge() / samples;
        // The newest point is the latest frame taken, at the right edge.
        EXPECT_EQ(trace.y.back(), bufferAchizCanal1[LUNGIME_BLOC - 1]);
        EXPECT_NEAR(trace.x.back(), (samples - 1) * perSample, 1e-9);
        // Every point is the frame its time says, counting back from the latest.
        const double latest = (block + 1.0) * LUNGIME_BLOC - 1;
        for (size_t k = 0; k < trace.x.size(); k += 97) {
            const double sample = latest - (samples - 1 - trace.x[k] / perSample);
            ASSERT_NEAR(sample, std::round(sample), 1e-6);
            ASSERT_EQ(trace.y[k], std::lround(ramp[static_cast<size_t>(std::round(sample))] * 127.0) / 127.0);
        }
        // Until a screen is recorded the trace starts part way in, where the recording starts.
        EXPECT_NEAR(trace.x.front(), std::max(0.0, samples - (block + 1.0) * LUNGIME_BLOC) * perSample,
                    samples / 2048 * perSample);
        lastX = trace.x;
    }
    uitest::click(osciloscop, OSCILOSCOP_ASC_ECRAN);
    const auto frozen = plots();
    takeBlock(ramp, 30);
    displayNow();
    EXPECT_EQ(plots()[0].y, frozen[0].y) << "Freeze stops the roll";
    uitest::click(osciloscop, OSCILOSCOP_ASC_ECRAN);
    displayNow();
    EXPECT_EQ(plots()[0].y.back(), bufferAchizCanal1[LUNGIME_BLOC - 1]);
}

// Rolling on the loopback cable, hearing a frame counter (a ramp of 251 frames) on both channels: after
// every block drawn, the newest point is the latest frame recorded, at the right edge, and every point
// is the count its distance from it says (the screen's frames follow one another).
TEST_F(OscilloscopeStream, OnTheLoopbackCableRollEndsAtTheLatestFrame)
{
    std::vector<double> counter(251 * 8);
    for (size_t i = 0; i < counter.size(); i++)
        counter[i] = (static_cast<double>(i % 251) - 125.0) / 127.0;
    playSignal(counter, counter);
    chooseTimeBase(item100ms);
    SetCtrlVal(osciloscop, OSCILOSCOP_RULARE, 1);
    ASSERT_TRUE(awaitFreshOscilloscope());
    const double samples = screenSamples(item100ms);
    for (int drawn = 0; drawn < 10; drawn++) {
        SCOPED_TRACE(drawn);
        ASSERT_TRUE(awaitOscilloscopeDisplays(1));
        const auto trace = plots()[0];
        const double perSample = edge() / samples;
        EXPECT_EQ(trace.y.back(), bufferAchizCanal1[LUNGIME_BLOC - 1]);
        EXPECT_NEAR(trace.x.back(), (samples - 1) * perSample, 1e-9);
        EXPECT_EQ(labelText(OSCILOSCOP_STARE_DECLANSARE), "Roll");
        const long long latest = std::lround(trace.y.back() * 127.0) + 125;
        for (size_t k = 0; k < trace.x.size(); k++) {
            const long long back = std::llround(samples - 1 - trace.x[k] / perSample);
            const long long count = ((latest - back) % 251 + 251) % 251;
            ASSERT_EQ(std::lround(trace.y[k] * 127.0) + 125, count) << "point " << k << ", " << back << " frames back";
        }
    }
}

// On the loopback cable: a 2 Hz sine on channel 1 and a frame counter (a ramp of 225 frames) on channel 2,
// at 1 s/div untriggered. The screen drawn once 10 s are recorded holds 20 periods of the sine, and every
// point of the counter is the count its time on the screen says: no frame missing or doubled.
TEST_F(OscilloscopeStream, TwoHertzAtOneSecondPerDivisionFromContiguousBlocks)
{
    constexpr int loop = 22050;  // one period of 2 Hz
    std::vector<double> counter(loop);
    for (int i = 0; i < loop; i++)
        counter[static_cast<size_t>(i)] = (i % 225 - 112) / 127.0;
    playSignal(sineLoop(loop, 1, 0.5), counter);
    chooseTimeBase(item1s);
    ASSERT_TRUE(awaitFreshOscilloscope());
    // A screen is drawn once all its 10 s are recorded; until then the one being recorded grows.
    const auto whole = [] {
        const auto now = plots();
        return now.size() == 2 && !now[1].x.empty() && now[1].x.front() < 0.01 && now[1].x.back() > 9.99;
    };
    ASSERT_TRUE(uitest::waitUntil(whole, 25000)) << "no whole screen of 10 s";
    SetCtrlVal(osciloscop, OSCILOSCOP_ASC_ECRAN, 1);
    const auto drawn = plots();
    const double end = edge();
    const double perSample = end / 441000.0;

    // Channel 2: the counter's phase at the screen's start from its first point, then every point agrees.
    const auto &count = drawn[1];
    const auto valueAt = [](double sample) { return (std::llround(sample) % 225 - 112) / 127.0; };
    int phase = -1;
    for (int p = 0; p < 225 && phase < 0; p++) {
        bool all = true;
        for (size_t k = 0; k < count.x.size() && all; k++)
            all = std::lround(count.y[k] * 127.0) == std::lround(valueAt(count.x[k] / perSample + p) * 127.0);
        if (all)
            phase = p;
    }
    EXPECT_GE(phase, 0) << "the counter's points do not follow one another frame by frame";
    EXPECT_LE(count.x.front() / perSample, 441000.0 / 2048);
    EXPECT_GE(count.x.back() / perSample, 441000.0 - 1.0 - 441000.0 / 2048);

    // Channel 1: 20 periods, rising crossings of 0 counted on the envelope, and measured within 0.1 %.
    const auto &sine = drawn[0];
    int rising = 0;
    for (size_t k = 1; k < sine.y.size(); k++)
        rising += sine.y[k - 1] < 0.0 && sine.y[k] >= 0.0 ? 1 : 0;
    EXPECT_NEAR(rising, 20, 1) << "periods on the screen";
    double hz = 0.0, periodMs = 0.0;
    const std::string text = labelText(OSCILOSCOP_MASURATORI_CANAL1).toStdString();
    ASSERT_EQ(std::sscanf(text.c_str(), "f %lf Hz T %lf ms", &hz, &periodMs), 2) << text;
    EXPECT_NEAR(hz, 2.0, 0.005);
    EXPECT_NEAR(periodMs, 500.0, 0.5) << "0.1 % of the period";
    SetCtrlVal(osciloscop, OSCILOSCOP_ASC_ECRAN, 0);
}

}  // namespace
