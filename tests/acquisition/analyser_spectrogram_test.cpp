// The analyser's spectrograms on the real panel, headless: synthesised recordings handed to it block by
// block (its timers stopped, so only the test's ticks run), the rows each channel keeps and the pictures its
// spectrogram draws of them. Off at start; rows follow the spectra; floor and ceiling choose the colours;
// a frozen channel holds; 30 s kept; the frequency axis is the graph's; CSV and the panel's picture.
#include "acquisition_support.h"

#include "analizor.h"
#include "analizor_spectrograma.h"
#include "flux_achizitie.h"
#include "general.h"
#include "ui/benchspectrogram.h"
#include "ui/benchtimer.h"
#include "ui/panel_export.h"
#include "ui/spectrogram_rows.h"
#include "uitest.h"
#include "ui_driver.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <qwt_scale_div.h>
#include <qwt_scale_map.h>
#include <qwt_scale_widget.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using namespace acquisition;

constexpr double binHz = 44100.0 / 2048;

class AnalyserSpectrogram : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        analyserPanel();
        switchedOnAtLoad = switchIsOn(analizor, ANALIZOR_SPECTROGRAMA);
    }
    static bool switchedOnAtLoad;

    // The panel shown, its timers still, every setting at its default and the spectrogram switched on.
    void SetUp() override
    {
        ASSERT_GT(analizor, 0) << "analizor.uir did not load";
        ASSERT_EQ(RezervaFlux(), 0);
        char pattern[] = "/tmp/bench-spectrogram-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        DisplayPanel(analizor);
        panelAnalizorIsHided = 0;
        for (BenchTimer *timer : uitest::panelWindow(analizor)->findChildren<BenchTimer *>())
            timer->setRunning(false);
        for (int control : {ANALIZOR_AFIS_CANAL1, ANALIZOR_AFIS_CANAL2, ANALIZOR_DBFS_CANAL1, ANALIZOR_MEDIERE_CANAL1,
                            ANALIZOR_MEDIERE_CANAL2, ANALIZOR_RETINERE_VARF_CANAL1, ANALIZOR_FEREASTRA,
                            ANALIZOR_AXA_FRECVENTA, ANALIZOR_LUNGIME_FFT, ANALIZOR_SPECTROGRAMA})
            SetCtrlVal(analizor, control, 0);
        for (int control : {ANALIZOR_PODEA_SPECTROGRAMA_CANAL1, ANALIZOR_PODEA_SPECTROGRAMA_CANAL2})
            SetCtrlVal(analizor, control, -120);
        for (int control : {ANALIZOR_PLAFON_SPECTROGRAMA_CANAL1, ANALIZOR_PLAFON_SPECTROGRAMA_CANAL2})
            SetCtrlVal(analizor, control, 0);
        SpanCompletAnalizor(analizor, ANALIZOR_SPAN_COMPLET, EVENT_COMMIT, nullptr, 0, 0);
        tick();
        SetCtrlVal(analizor, ANALIZOR_SPECTROGRAMA, 1);
    }

    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        if (analizor <= 0)
            return;
        SetCtrlVal(analizor, ANALIZOR_SPECTROGRAMA, 0);
        SetCtrlVal(analizor, ANALIZOR_AFIS_CANAL1, 0);
        SetCtrlVal(analizor, ANALIZOR_LUNGIME_FFT, 0);
        tick();
        HidePanel(analizor);
        for (BenchTimer *timer : uitest::panelWindow(analizor)->findChildren<BenchTimer *>())
            timer->setRunning(true);
    }

    std::string folder;

    static void tick() { CallTimerAfisAnalizor(analizor, ANALIZOR_TIMER_AFIS, EVENT_TIMER_TICK, nullptr, 0, 0); }

    // The same recording on both channels, block by block.
    static void record(const std::vector<double> &both, bool follows) { recordForAnalyser(both, both, follows, [] {}); }

    static BenchSpectrogram *spectrogram(int control = ANALIZOR_SPECTROGRAMA_CANAL1)
    {
        return qobject_cast<BenchSpectrogram *>(uitest::control(analizor, control));
    }

    // What the spectrogram's canvas shows once its pending redraw has run.
    static QImage picture(int control = ANALIZOR_SPECTROGRAMA_CANAL1)
    {
        QApplication::processEvents();
        return spectrogram(control)->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The canvas pixel of a frequency `seconds` before the newest row.
    static QPoint pixelOf(double hz, double seconds, int control = ANALIZOR_SPECTROGRAMA_CANAL1)
    {
        BenchSpectrogram *shown = spectrogram(control);
        return {static_cast<int>(std::lround(shown->canvasMap(QwtPlot::xBottom).transform(hz / binHz))),
                static_cast<int>(std::lround(shown->canvasMap(QwtPlot::yLeft).transform(seconds)))};
    }

    static QRgb colourAt(const QImage &image, QPoint pixel) { return image.pixel(pixel) & 0xFFFFFF; }

    // The column of a row's strongest bin, in Hz.
    static double strongestHz(const SpectrogramRows &rows, int row)
    {
        const std::vector<float> &values = rows.row(row);
        const auto top = std::max_element(values.begin(), values.end());
        return (top - values.begin()) * rows.xStep() * binHz;
    }
};

bool AnalyserSpectrogram::switchedOnAtLoad = true;

TEST_F(AnalyserSpectrogram, IsOffAtStartAndTakesNoRowsUntilSwitchedOn)
{
    EXPECT_FALSE(switchedOnAtLoad);
    SetCtrlVal(analizor, ANALIZOR_SPECTROGRAMA, 0);
    record(tones({{1000 / binHz, 0.5}}, 8 * LUNGIME_BLOC), false);
    QWidget *window = uitest::panelWindow(analizor);
    for (int control : {ANALIZOR_SPECTROGRAMA_CANAL1, ANALIZOR_SPECTROGRAMA_CANAL2, ANALIZOR_PODEA_SPECTROGRAMA_CANAL1,
                        ANALIZOR_PLAFON_SPECTROGRAMA_CANAL2})
        EXPECT_FALSE(uitest::control(analizor, control)->isVisibleTo(window));
    EXPECT_EQ(RanduriSpectrograma(1)->rowCount(), 0);
    EXPECT_EQ(RanduriSpectrograma(2)->rowCount(), 0);

    SetCtrlVal(analizor, ANALIZOR_SPECTROGRAMA, 1);
    record(tones({{1000 / binHz, 0.5}}, 3 * LUNGIME_BLOC), true);
    for (int control : {ANALIZOR_SPECTROGRAMA_CANAL1, ANALIZOR_SPECTROGRAMA_CANAL2, ANALIZOR_PODEA_SPECTROGRAMA_CANAL1,
                        ANALIZOR_PLAFON_SPECTROGRAMA_CANAL2})
        EXPECT_TRUE(uitest::control(analizor, control)->isVisibleTo(window));
    EXPECT_EQ(RanduriSpectrograma(1)->rowCount(), 3);
    // With them shown the window still fits a 1024 x 768 screen.
    const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
    EXPECT_LE(minimum.width(), 1024);
    EXPECT_LE(minimum.height(), 740);
    // Switched off and on again, it starts afresh.
    SetCtrlVal(analizor, ANALIZOR_SPECTROGRAMA, 0);
    tick();
    SetCtrlVal(analizor, ANALIZOR_SPECTROGRAMA, 1);
    record(tones({{1000 / binHz, 0.5}}, LUNGIME_BLOC), true);
    EXPECT_EQ(RanduriSpectrograma(1)->rowCount(), 1);
}

// A tone switched from 1 kHz to 5 kHz after 5 s: each spectrum one row, at the time its frames end, with its
// peak at the tone's column; the picture shows 5 kHz over the last 5 s and 1 kHz before.
TEST_F(AnalyserSpectrogram, RowsFollowTheSpectraAndShowAToneWhereAndWhenItWas)
{
    for (int length : {2048, 8192}) {
        SetCtrlVal(analizor, ANALIZOR_LUNGIME_FFT, length == 2048 ? 0 : 2);
        SetCtrlVal(analizor, ANALIZOR_SPECTROGRAMA, 0);
        tick();
        SetCtrlVal(analizor, ANALIZOR_SPECTROGRAMA, 1);
        const int step = std::max(length / 2, LUNGIME_BLOC);
        const int spectra = static_cast<int>(10 * 44100.0 / step);
        const int before = length + (spectra / 2 - 1) * step;  // half the spectra of 1 kHz alone
        const int frames = length + (spectra - 1) * step;
        const long long first = PozitieFlux();
        std::vector<double> recording = tones({{1000 / binHz, 0.5}}, before);
        const std::vector<double> after = tones({{5000 / binHz, 0.5}}, frames - before);
        recording.insert(recording.end(), after.begin(), after.end());
        record(recording, false);

        const SpectrogramRows &rows = *RanduriSpectrograma(1);
        ASSERT_EQ(rows.rowCount(), spectra) << length << " points";
        EXPECT_EQ(rows.columns(), length / 2);
        EXPECT_DOUBLE_EQ(rows.xStep(), 2048.0 / length);
        for (int r = 0; r < rows.rowCount(); r++) {
            EXPECT_DOUBLE_EQ(rows.rowTime(r), (first + length + r * step) / 44100.0) << length << " points, row " << r;
            // Rows whose frames hold both tones are the switch's; the others show one.
            const long long end = length + static_cast<long long>(r) * step;
            if (end <= before || end - length >= before) {
                EXPECT_NEAR(strongestHz(rows, r), end <= before ? 1000 : 5000, 44100.0 / length)
                    << length << " points, row " << r;
            }
        }
        // A tone of 0.5 reads -6 dBFS at its peak bin (to -7.5 between bins): the colour map's top; where there
        // is no tone, its bottom.
        const QImage image = picture();
        const QRgb emptyColour = spectrogram()->colourOf(-140) & 0xFFFFFF;
        const auto toneColour = [](QRgb colour) { return qRed(colour) + qGreen(colour) + qBlue(colour) > 600; };
        EXPECT_TRUE(toneColour(spectrogram()->colourOf(-7.5)));
        for (double ago : {0.5, 2.5, 4.0}) {
            EXPECT_TRUE(toneColour(colourAt(image, pixelOf(5000, ago)))) << length << " points, " << ago << " s ago";
            EXPECT_EQ(colourAt(image, pixelOf(1000, ago)), emptyColour) << length << " points, " << ago << " s ago";
        }
        for (double ago : {6.0, 7.5, 9.0}) {
            EXPECT_TRUE(toneColour(colourAt(image, pixelOf(1000, ago)))) << length << " points, " << ago << " s ago";
            EXPECT_EQ(colourAt(image, pixelOf(5000, ago)), emptyColour) << length << " points, " << ago << " s ago";
        }
        // Nothing older than the oldest row.
        EXPECT_EQ(colourAt(image, pixelOf(1000, 20)), spectrogram()->colourOf(-1000) & 0xFFFFFF);
    }
}

// A tone centred on a bin reads its exact dBFS there: at the ceiling or above it takes the top colour, at the
// floor or below the bottom one, between them the colour map's; changing them recolours the rows held, and
// the colour bar spans them.
TEST_F(AnalyserSpectrogram, FloorAndCeilingChooseTheColours)
{
    // 47 whole periods in a block: 1012.06 Hz on bin 47, at 0, -40 and -100 dBFS (amplitudes 1, 0.01, 1e-5)
    // on three bins far apart.
    const double hz = 47 * binHz;
    const std::vector<double> block =
        tones({{hz / binHz, 1.0}, {4 * hz / binHz, 0.01}, {8 * hz / binHz, 1e-5}}, LUNGIME_BLOC);
    std::vector<double> recording;
    for (int b = 0; b < 4; b++)
        recording.insert(recording.end(), block.begin(), block.end());
    record(recording, false);
    struct Case {
        double floorDb, ceilingDb;
    };
    for (const Case &c : {Case{-120, 0}, Case{-100, -40}, Case{-60, -20}}) {
        SetCtrlVal(analizor, ANALIZOR_PODEA_SPECTROGRAMA_CANAL1, c.floorDb);
        SetCtrlVal(analizor, ANALIZOR_PLAFON_SPECTROGRAMA_CANAL1, c.ceilingDb);
        tick();  // no new block: the rows held are drawn again in the new colours
        const QImage image = picture();
        BenchSpectrogram *shown = spectrogram();
        EXPECT_EQ(shown->axisScaleDiv(QwtPlot::yRight).lowerBound(), c.floorDb);
        EXPECT_EQ(shown->axisScaleDiv(QwtPlot::yRight).upperBound(), c.ceilingDb);
        for (const auto &[toneHz, dbfs] : {std::pair{hz, 0.0}, std::pair{4 * hz, -40.0}, std::pair{8 * hz, -100.0}}) {
            const QRgb expected = shown->colourOf(std::clamp(dbfs, c.floorDb, c.ceilingDb)) & 0xFFFFFF;
            EXPECT_EQ(colourAt(image, pixelOf(toneHz, 0.02)), expected)
                << dbfs << " dBFS between " << c.floorDb << " and " << c.ceilingDb;
        }
        // Each channel has its own: channel 2's stays at the start's.
        EXPECT_EQ(spectrogram(ANALIZOR_SPECTROGRAMA_CANAL2)->floorDb(), -120);
        EXPECT_EQ(spectrogram(ANALIZOR_SPECTROGRAMA_CANAL2)->ceilingDb(), 0);
    }
    EXPECT_NE(spectrogram()->colourOf(-100), spectrogram()->colourOf(-20));
    EXPECT_EQ(spectrogram()->colourOf(-200), spectrogram()->colourOf(-60));
}

TEST_F(AnalyserSpectrogram, AFrozenChannelsSpectrogramHolds)
{
    const std::vector<double> low = tones({{1000 / binHz, 0.5}}, 4 * LUNGIME_BLOC);
    record(low, false);
    SetCtrlVal(analizor, ANALIZOR_AFIS_CANAL1, 1);
    tick();
    const int rows1 = RanduriSpectrograma(1)->rowCount();
    const int rows2 = RanduriSpectrograma(2)->rowCount();
    const QImage frozen = picture(ANALIZOR_SPECTROGRAMA_CANAL1);
    const QImage live = picture(ANALIZOR_SPECTROGRAMA_CANAL2);
    const std::vector<double> high = tones({{7000 / binHz, 0.5}}, 6 * LUNGIME_BLOC);
    record(high, true);
    EXPECT_EQ(RanduriSpectrograma(1)->rowCount(), rows1);
    EXPECT_EQ(RanduriSpectrograma(2)->rowCount(), rows2 + 6);
    EXPECT_EQ(picture(ANALIZOR_SPECTROGRAMA_CANAL1), frozen);
    EXPECT_NE(picture(ANALIZOR_SPECTROGRAMA_CANAL2), live);
}

// At least 30 s: at one block's length and at the longest, 35 s in, the oldest row is 30 s before the newest.
TEST_F(AnalyserSpectrogram, KeepsThirtySecondsOfRows)
{
    for (int index : {0, 5}) {
        SetCtrlVal(analizor, ANALIZOR_LUNGIME_FFT, index);
        const int length = LUNGIME_BLOC << index;
        const int blocks = static_cast<int>(35 * 44100.0 / LUNGIME_BLOC);
        const std::vector<double> recording = tones({{1000 / binHz, 0.5}}, blocks * LUNGIME_BLOC);
        record(recording, false);
        const SpectrogramRows &rows = *RanduriSpectrograma(1);
        const double kept = rows.rowTime(rows.rowCount() - 1) - rows.rowTime(0);
        const double rowSeconds = std::max(length / 2, LUNGIME_BLOC) / 44100.0;
        EXPECT_LE(kept, 30.0) << length << " points";
        picture();
        EXPECT_GT(kept, 30.0 - rowSeconds) << length << " points";
        EXPECT_EQ(spectrogram()->axisScaleDiv(QwtPlot::yLeft).lowerBound(), 30.0);
        EXPECT_EQ(spectrogram()->axisScaleDiv(QwtPlot::yLeft).upperBound(), 0.0);
    }
}

// The spectrogram's frequency axis is its graph's: the same divisions, linear or logarithmic, zoomed with it.
TEST_F(AnalyserSpectrogram, FrequencyAxisIsTheGraphs)
{
    record(tones({{1000 / binHz, 0.5}}, 2 * LUNGIME_BLOC), false);
    BenchGraph *graph = uitest::graph(analizor, ANALIZOR_GRAPH_CANAL1);
    for (int logarithmic : {0, 1, 0}) {
        SetCtrlVal(analizor, ANALIZOR_AXA_FRECVENTA, logarithmic);
        tick();
        graph->setXView(100, 300);
        graph->replot();
        QApplication::processEvents();
        const QwtScaleDiv &ours = spectrogram()->axisScaleDiv(QwtPlot::xBottom);
        const QwtScaleDiv &its = graph->axisScaleDiv(QwtPlot::xBottom);
        EXPECT_EQ(ours.lowerBound(), its.lowerBound()) << "logarithmic " << logarithmic;
        EXPECT_EQ(ours.upperBound(), its.upperBound()) << "logarithmic " << logarithmic;
        EXPECT_EQ(ours.ticks(QwtScaleDiv::MajorTick), its.ticks(QwtScaleDiv::MajorTick));
        EXPECT_EQ(spectrogram()->canvasMap(QwtPlot::xBottom).transformation() != nullptr, logarithmic == 1);
        SpanCompletAnalizor(analizor, ANALIZOR_SPAN_COMPLET, EVENT_COMMIT, nullptr, 0, 0);
    }
}

// The CSV holds every row of both channels: its time and dBFS at each bin's frequency, as kept.
TEST_F(AnalyserSpectrogram, CsvHoldsTheRowsAsKept)
{
    EXPECT_EQ(SalveazaSpectrogramaCsv((folder + "/empty.csv").c_str()), -1) << "nothing to save yet";
    SetCtrlVal(analizor, ANALIZOR_LUNGIME_FFT, 1);
    recordForAnalyser(tones({{1000 / binHz, 0.5}}, 6 * LUNGIME_BLOC), tones({{3000 / binHz, 0.05}}, 6 * LUNGIME_BLOC),
                      false, [] {});
    const std::string path = folder + "/spectrogram.csv";
    ASSERT_EQ(SalveazaSpectrogramaCsv(path.c_str()), 0);
    std::ifstream in(path);
    for (int channel : {1, 2}) {
        const SpectrogramRows &rows = *RanduriSpectrograma(channel);
        ASSERT_EQ(rows.rowCount(), 5);
        std::string line;
        ASSERT_TRUE(std::getline(in, line));
        std::stringstream header(line);
        std::string field;
        std::getline(header, field, ',');
        EXPECT_EQ(field, "channel " + std::to_string(channel) + " time (s)");
        for (int k = 0; std::getline(header, field, ','); k++)
            ASSERT_DOUBLE_EQ(std::stod(field), k * 44100.0 / 4096) << "bin " << k;
        for (int r = 0; r < rows.rowCount(); r++) {
            ASSERT_TRUE(std::getline(in, line));
            std::stringstream fields(line);
            std::getline(fields, field, ',');
            EXPECT_NEAR(std::stod(field), rows.rowTime(r), 1e-12);  // written to 15 digits
            int k = 0;
            for (; std::getline(fields, field, ','); k++)
                ASSERT_EQ(static_cast<float>(std::stod(field)), rows.row(r)[k]) << "channel " << channel << ", bin " << k;
            EXPECT_EQ(k, 2048);
        }
    }
    std::string rest;
    EXPECT_FALSE(std::getline(in, rest));
}

// The panel's picture holds the spectrogram as it is drawn; the View menu's command and its keys switch it.
TEST_F(AnalyserSpectrogram, ThePanelsPictureShowsItAndACommandWithKeysSwitchesIt)
{
    record(tones({{5000 / binHz, 0.5}}, 4 * LUNGIME_BLOC), false);
    const QImage canvas = picture();
    const std::string path = folder + "/panel.png";
    ASSERT_EQ(SavePanelPicture(analizor, path.c_str()), 0);
    QImage saved(QString::fromStdString(path));
    ASSERT_FALSE(saved.isNull());
    saved = saved.convertToFormat(QImage::Format_RGB32);
    QWidget *window = uitest::panelWindow(analizor);
    const QPoint origin = spectrogram()->canvas()->mapTo(window, QPoint(0, 0));
    const QPoint tone = pixelOf(5000, 0.02);
    EXPECT_EQ(colourAt(saved, origin + tone), colourAt(canvas, tone));
    EXPECT_EQ(saved.copy(QRect(origin, canvas.size())), canvas);

    QAction *command = nullptr;
    for (QAction *action : window->findChildren<QAction *>())
        if (action->shortcut() == QKeySequence("Ctrl+Shift+W"))
            command = action;
    ASSERT_NE(command, nullptr);
    command->trigger();
    EXPECT_FALSE(switchIsOn(analizor, ANALIZOR_SPECTROGRAMA));
    EXPECT_FALSE(spectrogram()->isVisibleTo(window));
    command->trigger();
    EXPECT_TRUE(switchIsOn(analizor, ANALIZOR_SPECTROGRAMA));
    EXPECT_TRUE(spectrogram()->isVisibleTo(window));
}

}  // namespace
