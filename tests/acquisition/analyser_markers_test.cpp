// The analyser's markers on its real panel, headless: synthesised blocks handed to its display tick (the
// panel shown for clicks and keys). Markers are off at start and change nothing then; with them on, a
// click snaps to the peak it lands near, the peak commands and their keys go from tone to tone, the
// readout gives two tones' difference and white noise's density, each against the exact figure.
#include "acquisition_support.h"

#include "analizor.h"
#include "analizor_markere.h"
#include "flux_achizitie.h"
#include "general.h"
#include "spectral_averaging.h"
#include "spectral_windows.h"
#include "synthesis.h"
#include "ui/panel_export.h"
#include "uitest.h"
#include "ui_driver.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

using namespace acquisition;

constexpr double hzPerBin = 44100.0 / 2048.0;

// Tones over white noise of the amplitude given (the sequence going on from where it stands).
std::vector<double> signal(const std::vector<Tone> &list, double noiseAmplitude = 0)
{
    std::vector<double> block = tones(list);
    std::vector<double> noise(LUNGIME_BLOC, 0.0);
    if (noiseAmplitude > 0)
        WhiteNoise(LUNGIME_BLOC, noiseAmplitude, -1, noise.data());
    for (int t = 0; t < LUNGIME_BLOC; t++)
        block[t] += noise[t];
    return block;
}

// The bin a tone's peak stands on: the larger of the two bins either side of it.
int peakBin(const std::vector<double> &power, double bin)
{
    const int below = static_cast<int>(std::floor(bin));
    return power[below] >= power[below + 1] ? below : below + 1;
}

// A readout row's figures: frequency (Hz) and level, or the noise density alone.
struct Reading {
    double first = NAN, second = NAN;
};

class AnalyserMarkers : public ::testing::Test {
protected:
    static void SetUpTestSuite() { analyserPanel(); }

    void SetUp() override
    {
        ASSERT_GT(analizor, 0) << "analizor.uir did not load";
        for (int control : {ANALIZOR_AFIS_CANAL1, ANALIZOR_AFIS_CANAL2, ANALIZOR_DBFS_CANAL1, ANALIZOR_DBFS_CANAL2,
                            ANALIZOR_MEDIERE_CANAL1, ANALIZOR_MEDIERE_CANAL2, ANALIZOR_RETINERE_VARF_CANAL1,
                            ANALIZOR_RETINERE_VARF_CANAL2, ANALIZOR_FEREASTRA, ANALIZOR_AXA_FRECVENTA,
                            ANALIZOR_LUNGIME_FFT})
            SetCtrlVal(analizor, control, 0);
        ReseteazaMediereCanal1(analizor, ANALIZOR_RESET_CANAL1, EVENT_COMMIT, nullptr, 0, 0);
        SpanCompletAnalizor(analizor, ANALIZOR_SPAN_COMPLET, EVENT_COMMIT, nullptr, 0, 0);
        feed(std::vector<double>(LUNGIME_BLOC, 0.0));
    }

    void TearDown() override
    {
        canalMarkere = 1;
        if (markereCanal1 > 0)
            command("ComutaMarkereAnalizor");
        EXPECT_EQ(markereCanal1, 0);
        HidePanel(analizor);
        panelAnalizorIsHided = 1;
    }

    // One display tick on the block given (both channels), as if it had just been acquired.
    static void feed(const std::vector<double> &block)
    {
        std::copy(block.begin(), block.end(), bufferAchizCanal1);
        std::copy(block.begin(), block.end(), bufferAchizCanal2);
        numarBlocuriAchizitionate++;
        CallTimerAfisAnalizor(analizor, ANALIZOR_TIMER_AFIS, EVENT_TIMER_TICK, nullptr, 0, 0);
    }

    static QWidget *window() { return uitest::panelWindow(analizor); }
    static BenchGraph *graph1() { return uitest::graph(analizor, ANALIZOR_GRAPH_CANAL1); }
    static std::vector<double> drawn() { return uitest::graphPlots(analizor, ANALIZOR_GRAPH_CANAL1)[0].y; }

    static QAction *action(const char *name)
    {
        for (QAction *action : window()->actions())
            if (action->objectName() == name)
                return action;
        return nullptr;
    }
    static void command(const char *name)
    {
        QAction *found = action(name);
        ASSERT_NE(found, nullptr) << name;
        found->trigger();
    }

    // Shows the panel, active, with the channel 1 graph's canvas focused, its layout settled. Channel 1 is
    // frozen first, so the spectrum fed stays while the panel's own timers acquire and display.
    static bool showFocused()
    {
        SetCtrlVal(analizor, ANALIZOR_AFIS_CANAL1, 1);
        DisplayPanel(analizor);
        panelAnalizorIsHided = 0;
        QApplication::setActiveWindow(window());
        graph1()->canvas()->setFocus();
        if (!uitest::waitUntil([] { return graph1()->canvas()->width() > 100 && graph1()->canvas()->hasFocus(); }))
            return false;
        QTest::qWait(50);
        graph1()->replot();
        return true;
    }

    static void clickAt(double bin)
    {
        BenchGraph *graph = graph1();
        graph->replot();
        const QPoint point(static_cast<int>(std::lround(graph->transform(QwtPlot::xBottom, bin))),
                           graph->canvas()->height() / 2);
        QTest::mouseClick(graph->canvas(), Qt::LeftButton, Qt::NoModifier, point);
    }

    static double markerBin(int marker)
    {
        double x = -1, y = 0;
        GetGraphMarkerPosition(analizor, ANALIZOR_GRAPH_CANAL1, marker, &x, &y);
        return x;
    }

    // The readout's rows: "M1", "M2", "Δ" and "Noise" with their two figures (the noise row one).
    static std::map<QString, Reading> readout()
    {
        std::map<QString, Reading> rows;
        const QRegularExpression row(
            QStringLiteral("^(M1|M2|Δ|Noise at M\\d)\\s+([-+0-9.e]+)(?: Hz\\s+([-+0-9.e]+))?"));
        for (const QString &line : graph1()->markerReadout().split('\n')) {
            const QRegularExpressionMatch match = row.match(line);
            if (!match.hasMatch())
                continue;
            const QString name = match.captured(1).startsWith("Noise") ? QStringLiteral("Noise") : match.captured(1);
            rows[name] = Reading{match.captured(2).toDouble(),
                                 match.captured(3).isEmpty() ? NAN : match.captured(3).toDouble()};
        }
        return rows;
    }
};

TEST_F(AnalyserMarkers, OffAtStartTheAnalyserShowsAndDoesWhatItDidWithoutThem)
{
    EXPECT_EQ(markereCanal1, 0);
    EXPECT_EQ(markereCanal2, 0);
    feed(signal({{100.3, 0.5}}));
    ASSERT_TRUE(showFocused());
    for (int graph : {ANALIZOR_GRAPH_CANAL1, ANALIZOR_GRAPH_CANAL2}) {
        EXPECT_EQ(uitest::graph(analizor, graph)->markersShown(), 0);
        EXPECT_EQ(uitest::graph(analizor, graph)->markerReadout(), QString());
        EXPECT_EQ(uitest::graphPlots(analizor, graph).size(), 1u);
    }
    // Clicks and the arrow keys move cursor 1; the peak commands do nothing.
    clickAt(60);
    double x = 0, y = 0;
    GetGraphCursor(analizor, ANALIZOR_GRAPH_CANAL1, 1, &x, &y);
    EXPECT_NEAR(x, 60, 2);
    QTest::keyClick(graph1()->canvas(), Qt::Key_Right);
    double after = 0;
    GetGraphCursor(analizor, ANALIZOR_GRAPH_CANAL1, 1, &after, &y);
    EXPECT_EQ(after, x + 1);
    QTest::keyClick(graph1()->canvas(), Qt::Key_BracketRight);
    QTest::keyClick(graph1()->canvas(), Qt::Key_P, Qt::NoModifier);
    EXPECT_EQ(markereCanal1, 1);  // P turns the markers on at the highest peak
    command("ComutaMarkereAnalizor");
    EXPECT_EQ(markereCanal1, 0);
    EXPECT_EQ(graph1()->markersShown(), 0);
    GetGraphCursor(analizor, ANALIZOR_GRAPH_CANAL1, 1, &x, &y);
    EXPECT_EQ(x, after);
}

// Every command is an action of the panel with its key, listed in the Markers menu; the arrows are the graph's.
TEST_F(AnalyserMarkers, CommandsAreActionsWithKeysInTheMarkersMenu)
{
    const std::map<QString, QString> keys = {
        {"ComutaMarkereAnalizor", "M"}, {"ComutaMarkerDoiAnalizor", "D"}, {"SchimbaMarkerActivAnalizor", "Ctrl+M"},
        {"VarfMaximAnalizor", "P"},     {"VarfStangaAnalizor", "["},      {"VarfDreaptaAnalizor", "]"}};
    QMenu *menu = nullptr;
    for (QMenu *candidate : window()->findChildren<QMenu *>())
        if (candidate->title().remove('&') == "Markers")
            menu = candidate;
    ASSERT_NE(menu, nullptr);
    for (const auto &[name, key] : keys) {
        QAction *found = action(name.toUtf8().constData());
        ASSERT_NE(found, nullptr) << name.toStdString();
        EXPECT_EQ(found->shortcut().toString(), key) << name.toStdString();
        EXPECT_TRUE(menu->actions().contains(found)) << name.toStdString();
    }
    // The arrow keys that move the cursor or the active marker are the graph's own commands.
    QStringList graphKeys;
    for (const QAction *found : graph1()->canvas()->actions())
        graphKeys << found->shortcut().toString();
    for (const char *key : {"Left", "Right", "Shift+Left", "Shift+Right"})
        EXPECT_TRUE(graphKeys.contains(key)) << key;
}

// While markers show, File > Copy readouts and what screen readers read of the graph (its description and
// value, and the canvas's while it has the focus) carry the marker readout line for line, in its order and
// units, and follow a marker's move; with markers off each holds what it held without them.
TEST_F(AnalyserMarkers, CopyReadoutsAndScreenReadersCarryTheMarkerReadout)
{
    SetCtrlVal(analizor, ANALIZOR_DBFS_CANAL1, 1);
    srandnum(17);
    feed(signal({{100.3, 0.5}, {230.7, 0.005}}, 1e-4));
    ASSERT_TRUE(showFocused());
    QAccessibleInterface *graphTold = QAccessible::queryAccessibleInterface(graph1());
    QAccessibleInterface *canvasTold = QAccessible::queryAccessibleInterface(graph1()->canvas());
    ASSERT_NE(graphTold, nullptr);
    ASSERT_NE(canvasTold, nullptr);
    const QString instrument = graph1()->accessibleDescription();  // the peak, as the analyser tells it
    ASSERT_TRUE(instrument.startsWith("Peak ")) << instrument.toStdString();
    const QString caption = graph1()->accessibleName() + ": ";
    // Channel 1 is frozen, so its lines stay while the panel's timers acquire channel 2.
    const auto channel1Lines = [] {
        return QString::fromStdString(PanelReadoutsText(analizor)).split('\n').filter(QRegularExpression("^Channel 1"));
    };
    const QStringList withoutMarkers = channel1Lines();
    ASSERT_FALSE(withoutMarkers.isEmpty());
    const auto expectOff = [&](const char *when) {
        EXPECT_EQ(channel1Lines(), withoutMarkers) << when;
        EXPECT_EQ(graphTold->text(QAccessible::Description), instrument) << when;
        EXPECT_EQ(graphTold->text(QAccessible::Value), QString()) << when;
        EXPECT_EQ(canvasTold->text(QAccessible::Description), QString()) << when;
    };
    expectOff("before the markers come on");
    EXPECT_TRUE(withoutMarkers.filter(caption).isEmpty());

    // Copy readouts: the readout's lines, each with the graph's caption, together where the graph stands among
    // the readouts; screen readers: the instrument's description, then the same lines.
    const auto expectCarried = [&](const QString &shown) {
        const QStringList rows = shown.split('\n');
        const QStringList copied = channel1Lines();
        const int first = static_cast<int>(copied.indexOf(caption + rows[0]));
        ASSERT_GE(first, 0) << copied.join('\n').toStdString();
        for (int i = 0; i < rows.size(); i++)
            EXPECT_EQ(copied.value(first + i), caption + rows[i]);
        QStringList others = copied;
        others.erase(others.begin() + first, others.begin() + first + rows.size());
        EXPECT_EQ(others, withoutMarkers);
        EXPECT_EQ(graphTold->text(QAccessible::Description), instrument + '\n' + shown);
        EXPECT_EQ(graphTold->text(QAccessible::Value), shown);
        EXPECT_EQ(canvasTold->text(QAccessible::Description), shown);
    };
    QTest::keyClick(graph1()->canvas(), Qt::Key_M);
    QTest::keyClick(graph1()->canvas(), Qt::Key_D);
    ASSERT_EQ(markereCanal1, 2);
    const QString twoMarkers = graph1()->markerReadout();
    const QStringList rows = twoMarkers.split('\n');
    ASSERT_EQ(rows.size(), 4) << twoMarkers.toStdString();
    for (int i = 0; i < rows.size(); i++)
        EXPECT_TRUE(rows[i].startsWith(QStringList{"M1 ", "M2 ", "Δ ", "Noise at M2 "}[i])) << rows[i].toStdString();
    EXPECT_TRUE(rows[0].endsWith(" dBFS")) << "in the graph's units";
    expectCarried(twoMarkers);

    // A marker moved by its key: the new readout, written at the next display tick, in both.
    QTest::keyClick(graph1()->canvas(), Qt::Key_Right);
    CallTimerAfisAnalizor(analizor, ANALIZOR_TIMER_AFIS, EVENT_TIMER_TICK, nullptr, 0, 0);
    const QString moved = graph1()->markerReadout();
    EXPECT_NE(moved, twoMarkers);
    expectCarried(moved);
    QTest::keyClick(graph1()->canvas(), Qt::Key_D);  // marker 1 alone
    ASSERT_EQ(markereCanal1, 1);
    ASSERT_EQ(graph1()->markerReadout().split('\n').size(), 2);
    expectCarried(graph1()->markerReadout());

    QTest::keyClick(graph1()->canvas(), Qt::Key_M);
    ASSERT_EQ(markereCanal1, 0);
    expectOff("after the markers go off");
}

// A click a few bins beside a tone places the marker on the tone's peak, past the noise floor's ripples;
// the arrow keys then move it bin by bin (Shift: 10).
TEST_F(AnalyserMarkers, AClickedMarkerSnapsToThePeakItLandsNear)
{
    const std::vector<Tone> tones = {{40.4, 0.02}, {100.3, 0.5}, {160.6, 0.05}, {230.2, 0.005}};
    srandnum(3);
    feed(signal(tones, 1e-4));
    ASSERT_TRUE(showFocused());
    QTest::keyClick(graph1()->canvas(), Qt::Key_M);
    ASSERT_EQ(markereCanal1, 1);
    const std::vector<double> power = drawn();
    EXPECT_EQ(markerBin(1), peakBin(power, 100.3));  // on at the highest peak
    for (const Tone &tone : tones) {
        for (double beside : {-4.0, 4.0}) {
            clickAt(tone.bin + beside);
            EXPECT_EQ(markerBin(1), peakBin(power, tone.bin)) << "click " << beside << " bins from " << tone.bin;
        }
    }
    double cursorBefore = 0, y = 0;
    GetGraphCursor(analizor, ANALIZOR_GRAPH_CANAL1, 1, &cursorBefore, &y);
    const double start = markerBin(1);
    QTest::keyClick(graph1()->canvas(), Qt::Key_Right);
    EXPECT_EQ(markerBin(1), start + 1);
    QTest::keyClick(graph1()->canvas(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(markerBin(1), start - 9);
    double cursorAfter = 0;
    GetGraphCursor(analizor, ANALIZOR_GRAPH_CANAL1, 1, &cursorAfter, &y);
    EXPECT_EQ(cursorAfter, cursorBefore);
}

TEST_F(AnalyserMarkers, PeakCommandsGoFromToneToToneAndToTheHighest)
{
    const std::vector<Tone> tones = {{40.4, 0.02}, {100.3, 0.5}, {160.6, 0.05}, {230.2, 0.005}};
    srandnum(5);
    feed(signal(tones, 1e-4));
    ASSERT_TRUE(showFocused());
    const std::vector<double> power = drawn();
    std::vector<double> peaks;
    for (const Tone &tone : tones)
        peaks.push_back(peakBin(power, tone.bin));
    QTest::keyClick(graph1()->canvas(), Qt::Key_M);
    struct Step {
        Qt::Key key;
        int tone;  // where the marker stands after the key
    };
    for (const Step step : {Step{Qt::Key_BracketRight, 2}, Step{Qt::Key_BracketRight, 3},
                            Step{Qt::Key_BracketRight, 3}, Step{Qt::Key_BracketLeft, 2}, Step{Qt::Key_BracketLeft, 1},
                            Step{Qt::Key_BracketLeft, 0}, Step{Qt::Key_BracketLeft, 0}, Step{Qt::Key_P, 1}}) {
        QTest::keyClick(graph1()->canvas(), step.key);
        EXPECT_EQ(markerBin(1), peaks[static_cast<size_t>(step.tone)]) << "key " << step.key;
    }
    // The second marker comes on at the next peak right of the first and is the one the commands move.
    QTest::keyClick(graph1()->canvas(), Qt::Key_D);
    EXPECT_EQ(markereCanal1, 2);
    EXPECT_EQ(markerBin(2), peaks[2]);
    QTest::keyClick(graph1()->canvas(), Qt::Key_BracketRight);
    EXPECT_EQ(markerBin(2), peaks[3]);
    EXPECT_EQ(markerBin(1), peaks[1]);
    QTest::keyClick(graph1()->canvas(), Qt::Key_M, Qt::ControlModifier);
    QTest::keyClick(graph1()->canvas(), Qt::Key_BracketLeft);
    EXPECT_EQ(markerBin(1), peaks[0]);
    EXPECT_EQ(markerBin(2), peaks[3]);
}

// Two tones 40 dB apart, between bins, over a noise floor: the readout's difference is the exact one within
// 0.1 dB and 0.05 bin (the interpolation's bound), in dBFS and in full scale², for each window.
TEST_F(AnalyserMarkers, TwoTonesFortyDbApartReadTheirDifference)
{
    struct Case {
        int window;
        double first, second;  // tone bins
        int dbfs;
    };
    for (const Case c : {Case{WINDOW_HANN, 100.3, 230.7, 1}, Case{WINDOW_HANN, 47.5, 301.25, 0},
                         Case{WINDOW_FLAT_TOP, 100.3, 230.7, 1}, Case{WINDOW_BLACKMAN_HARRIS, 80.8, 120.4, 1}}) {
        SetCtrlVal(analizor, ANALIZOR_FEREASTRA, c.window);
        SetCtrlVal(analizor, ANALIZOR_DBFS_CANAL1, c.dbfs);
        srandnum(13);
        feed(signal({{c.first, 0.5}, {c.second, 0.005}}, 1e-4));  // over a floor about 110 dB down
        command("ComutaMarkereAnalizor");
        command("ComutaMarkerDoiAnalizor");
        const auto rows = readout();
        ASSERT_EQ(rows.count("Δ"), 1u) << graph1()->markerReadout().toStdString();
        EXPECT_NEAR(rows.at("Δ").first, (c.second - c.first) * hzPerBin, 0.05 * hzPerBin) << c.window;
        EXPECT_NEAR(rows.at("Δ").second, -40.0, 0.1) << c.window;
        EXPECT_NEAR(rows.at("M1").first, c.first * hzPerBin, 0.05 * hzPerBin) << c.window;
        WindowFigures figures{};
        GetWindowFigures(c.window, &figures);
        const double power = std::pow(0.5 * figures.coherentGain, 2) / 4;  // a centred tone's peak bin
        if (c.dbfs)
            EXPECT_NEAR(rows.at("M1").second, 20 * std::log10(0.5), 0.1) << c.window;
        else
            EXPECT_NEAR(rows.at("M1").second, power, power * 0.01) << c.window;
        command("ComutaMarkereAnalizor");
    }
}

// At longer FFT lengths, spectra of consecutive frames of the recording: the markers stand on the finer
// bins, and the two tones' difference is still the exact one.
TEST_F(AnalyserMarkers, TwoTonesReadTheirDifferenceAtLongerFftLengths)
{
    ASSERT_EQ(RezervaFlux(), 0);
    SetCtrlVal(analizor, ANALIZOR_DBFS_CANAL1, 1);
    for (int index : {1, 3}) {  // 4096 and 16384 points
        SetCtrlVal(analizor, ANALIZOR_LUNGIME_FFT, index);
        const int length = LUNGIME_BLOC << index;
        const std::vector<double> recording = tones({{46.44, 0.5}, {56.21, 0.005}}, 2 * length);
        recordForAnalyser(recording, recording, false, [] {});
        ASSERT_EQ(LungimeSpectruAfisat(1), length);
        command("ComutaMarkereAnalizor");
        command("ComutaMarkerDoiAnalizor");
        const auto rows = readout();
        ASSERT_EQ(rows.count("Δ"), 1u) << graph1()->markerReadout().toStdString();
        const double finerBin = RATA_ESANTIONARE / length;
        EXPECT_NEAR(rows.at("M1").first, 46.44 * hzPerBin, 0.05 * finerBin) << length;
        EXPECT_NEAR(rows.at("Δ").first, (56.21 - 46.44) * hzPerBin, 0.05 * finerBin) << length;
        EXPECT_NEAR(rows.at("Δ").second, -40.0, 0.1) << length;
        // The graph's x stays in bins of a block: the markers stand at the tones' frequencies there.
        EXPECT_NEAR(markerBin(1), 46.44, 1.0 / (1 << index)) << length;
        EXPECT_NEAR(markerBin(2), 56.21, 1.0 / (1 << index)) << length;
        command("ComutaMarkereAnalizor");
    }
}

// White noise of a known density, averaged over 64 blocks: the readout at a marker placed away from any
// tone is that density within 0.5 dB, whatever the window's noise bandwidth.
TEST_F(AnalyserMarkers, NoiseDensityOfWhiteNoiseIsItsKnownDensity)
{
    const double amplitude = 0.1;
    // WhiteNoise draws whole numbers 0 to 32767, less 16383, times amplitude / 16384.
    const double step = amplitude / 16384;
    const double variance = (32768.0 * 32768.0 - 1) / 12 * step * step;
    const double expected = 10 * std::log10(variance / (RATA_ESANTIONARE / 2) / 0.5);
    for (int window : {WINDOW_HANN, WINDOW_FLAT_TOP, WINDOW_RECTANGULAR}) {
        HidePanel(analizor);
        SetCtrlVal(analizor, ANALIZOR_AFIS_CANAL1, 0);
        SetCtrlVal(analizor, ANALIZOR_FEREASTRA, window);
        SetCtrlVal(analizor, ANALIZOR_DBFS_CANAL1, 1);
        SetCtrlVal(analizor, ANALIZOR_MEDIERE_CANAL1, AVERAGE_LINEAR);
        SetCtrlVal(analizor, ANALIZOR_NUMAR_MEDIERI_CANAL1, 64);
        srandnum(11);
        for (int block = 0; block < 64; block++)
            feed(signal({}, amplitude));
        ASSERT_TRUE(showFocused());
        QTest::keyClick(graph1()->canvas(), Qt::Key_M);
        clickAt(400);  // no peak there: the marker stays where it is put
        EXPECT_NEAR(markerBin(1), 400, 3);
        const auto rows = readout();
        ASSERT_EQ(rows.count("Noise"), 1u) << graph1()->markerReadout().toStdString();
        EXPECT_NEAR(rows.at("Noise").first, expected, 0.5) << "window " << window;
        QTest::keyClick(graph1()->canvas(), Qt::Key_M);
    }
}

}  // namespace
