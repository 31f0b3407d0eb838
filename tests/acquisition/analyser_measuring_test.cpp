// The analyser as a measuring instrument, on its real panel, headless: synthesised blocks handed to its display
// tick (the panel hidden, so no timer ticks between), and the loopback cable for the 8-bit figures. Defaults
// reproduce the Hann power spectrum; the Hz axis, its logarithmic option, zoom and pan; dBFS; windows;
// averaging and peak hold; the peak and distortion readouts; the cursor that snaps by frequency alone.
#include "acquisition_support.h"

#include "analizor.h"
#include "exact_harmonics.h"
#include "general.h"
#include "spectral_averaging.h"
#include "spectrum.h"
#include "synthesis.h"
#include "ui/frequency_axis.h"
#include "shortcut_rows.h"
#include "uitest.h"
#include "ui_driver.h"
#include "Wavora.h"

#include <QApplication>
#include <QKeySequence>
#include <QSet>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <gtest/gtest.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_engine.h>
#include <qwt_text.h>
#include <qwt_transform.h>

namespace {

using namespace acquisition;

// Synthesises blocks of tones or noise, copies them into the shared acquisition buffers and calls
// the analyser's display tick directly, then reads the plots, axes and readouts that tick
// produced. Settings are changed first and a block fed afterwards, because a change shows up on
// the graphs at the next tick. The panel is one global loaded for the whole suite, so SetUp
// restores the defaults and TearDown runs it again. Once a case shows the panel its timers tick
// too, so those cases freeze the channel, look at axes alone, or play a real signal through the
// loopback.
constexpr double hzPerBin = 44100.0 / 2048.0;

// Each case that uses noise calls srandnum with a fixed number first, so its statistical bounds
// are tested on a repeatable sequence.
std::vector<double> noise(double amplitude)
{
    std::vector<double> block(LUNGIME_BLOC);
    WhiteNoise(LUNGIME_BLOC, amplitude, -1, block.data());
    return block;
}

class AnalyserMeasuring : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        analyserPanel();
    }

    // Every setting at its default, the panel hidden so that only the test's ticks run.
    void SetUp() override
    {
        ASSERT_GT(analizor, 0) << "analizor.uir did not load";
        HidePanel(analizor);
        for (int control : {ANALIZOR_AFIS_CANAL1, ANALIZOR_AFIS_CANAL2, ANALIZOR_DBFS_CANAL1, ANALIZOR_DBFS_CANAL2,
                            ANALIZOR_MEDIERE_CANAL1, ANALIZOR_MEDIERE_CANAL2, ANALIZOR_RETINERE_VARF_CANAL1,
                            ANALIZOR_RETINERE_VARF_CANAL2, ANALIZOR_FEREASTRA, ANALIZOR_AXA_FRECVENTA})
            SetCtrlVal(analizor, control, 0);
        SetCtrlVal(analizor, ANALIZOR_NUMAR_MEDIERI_CANAL1, 16);
        SetCtrlVal(analizor, ANALIZOR_NUMAR_MEDIERI_CANAL2, 16);
        linLogCanal1 = 0;
        linLogCanal2 = 0;
        // Resetting clears blocks averaged or peaks held by an earlier case, which setting the
        // controls to 0 is not relied on to do.
        ReseteazaMediereCanal1(analizor, ANALIZOR_RESET_CANAL1, EVENT_COMMIT, nullptr, 0, 0);
        ReseteazaMediereCanal2(analizor, ANALIZOR_RESET_CANAL2, EVENT_COMMIT, nullptr, 0, 0);
        SpanCompletAnalizor(analizor, ANALIZOR_SPAN_COMPLET, EVENT_COMMIT, nullptr, 0, 0);
        // A tick on silence redraws both graphs under the defaults just set, so no case starts
        // from the spectrum or axes of the one before.
        feed(std::vector<double>(LUNGIME_BLOC, 0.0), std::vector<double>(LUNGIME_BLOC, 0.0));
    }

    void TearDown() override
    {
        // The timers are stopped from acquiring by hiding the panel before the loopback output and
        // input are closed, and SetUp then leaves the shared panel at its defaults for whatever
        // runs next.
        HidePanel(analizor);
        stopSignal();
        wiClose();
        SetUp();
    }

    // One display tick on the blocks given, as if they had just been acquired.
    static void feed(const std::vector<double> &left, const std::vector<double> &right)
    {
        std::copy(left.begin(), left.end(), bufferAchizCanal1);
        std::copy(right.begin(), right.end(), bufferAchizCanal2);
        numarBlocuriAchizitionate++;
        tick();
    }
    // A display tick that finds no new block.
    static void tick() { CallTimerAfisAnalizor(analizor, ANALIZOR_TIMER_AFIS, EVENT_TIMER_TICK, nullptr, 0, 0); }
    static void feed(const std::vector<double> &left) { feed(left, left); }

    static std::vector<BenchGraph::DrawnPlot> plots(int graph = ANALIZOR_GRAPH_CANAL1)
    {
        return uitest::graphPlots(analizor, graph);
    }

    // Reads the control's stored value rather than its displayed text. The variable is a double,
    // so it suits controls holding that type.
    static double shown(int control)
    {
        double value = 0;
        GetCtrlVal(analizor, control, &value);
        return value;
    }

    static BenchGraph *graph1() { return uitest::graph(analizor, ANALIZOR_GRAPH_CANAL1); }

    // Shows the panel (its timers tick from now on) and waits until its window's layout has settled.
    static bool showSettled()
    {
        DisplayPanel(analizor);
        panelAnalizorIsHided = 0;
        // A canvas that is still narrow has not been laid out, and pixel positions computed from
        // it would be wrong.
        if (!uitest::waitUntil([] { return graph1()->canvas()->width() > 100; }))
            return false;
        // The width can pass 100 pixels before the layout is final, so events are served for
        // another 100 ms.
        QTest::qWait(100);
        return true;
    }

    // Standard deviation over mean of the plotted bins away from DC and the top.
    static double spread(const std::vector<double> &y)
    {
        double sum = 0, squares = 0;
        int count = 0;
        // Skips 8 bins at each end, leaving bins 8 to 1015 of 1024. Writing k + 8 < size avoids
        // the wrap-around of an unsigned size - 8. The vector needs more than 16 points, or count
        // stays 0 and the result is not a number.
        for (size_t k = 8; k + 8 < y.size(); k++, count++) {
            sum += y[k];
            squares += y[k] * y[k];
        }
        const double mean = sum / count;
        // The power of a noise bin in a single block varies about as much as its mean, giving a
        // value near 1; averaging N independent blocks brings it to about 1/sqrt(N).
        return std::sqrt(squares / count - mean * mean) / mean;
    }
};

TEST_F(AnalyserMeasuring, EveryDefaultReproducesTheHannPowerSpectrumAndItsCursorReadout)
{
    EXPECT_EQ(shown(ANALIZOR_FEREASTRA), 0);  // Hann
    EXPECT_EQ(shown(ANALIZOR_MEDIERE_CANAL1), 0);
    EXPECT_EQ(shown(ANALIZOR_DBFS_CANAL1), 0);
    EXPECT_EQ(shown(ANALIZOR_RETINERE_VARF_CANAL1), 0);
    EXPECT_EQ(shown(ANALIZOR_AXA_FRECVENTA), 0);
    const std::vector<double> block = tones({{46.44, 0.6}, {300.5, 0.01}});
    srandnum(7);
    const std::vector<double> other = noise(0.3);
    feed(block, other);

    // Channel 1 carries tones and channel 2 noise, so a mix-up of channels would show as well as a
    // wrong calculation.
    for (const auto &[graph, input] : {std::pair{ANALIZOR_GRAPH_CANAL1, block}, std::pair{ANALIZOR_GRAPH_CANAL2, other}}) {
        std::vector<double> expected = input;
        // HanWin and Spectrum work in place, hence the copy. The points are compared for exact
        // equality, so the analyser must do the same arithmetic in the same order.
        HanWin(expected.data(), LUNGIME_BLOC);
        Spectrum(expected.data(), LUNGIME_BLOC);
        const auto drawn = plots(graph);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].colour, VAL_YELLOW);
        ASSERT_EQ(drawn[0].y.size(), 1024u);
        for (size_t k = 0; k < 1024; k++) {
            ASSERT_EQ(drawn[0].x[k], double(k));
            ASSERT_EQ(drawn[0].y[k], std::max(expected[k], 1e-10)) << "bin " << k;  // drawn at the log floor
        }
        BenchGraph *shownGraph = uitest::graph(analizor, graph);
        EXPECT_TRUE(shownGraph->isLogarithmic());
        EXPECT_FALSE(shownGraph->isXLogarithmic());
        double from = 0, to = 0;
        // The span ends at 1024, one past the last bin drawn, which stands for 22050 Hz, half the
        // sample rate.
        shownGraph->xView(from, to);
        EXPECT_EQ(from, 0.0);
        EXPECT_EQ(to, 1024.0);
    }
    EXPECT_TRUE(acquisition::switchIsOn(analizor, ANALIZOR_LINLOG_CANAL1));
    // The cursor reads the point's own value and the frequency x * 44100 / 2048.
    graph1()->moveCursorBy(-2000);
    // The move by -2000 exceeds the number of points and leaves the cursor at bin 0, so this step
    // lands on bin 46 wherever it stood before.
    graph1()->moveCursorBy(46);
    // The cursor readouts are refreshed by the tick, so the same blocks are fed again after the
    // move.
    feed(block, other);
    std::vector<double> expected = block;
    HanWin(expected.data(), LUNGIME_BLOC);
    Spectrum(expected.data(), LUNGIME_BLOC);
    EXPECT_NEAR(shown(ANALIZOR_CURSOR_Y_CANAL1), expected[46], 1e-15);     // shown to 15 decimals
    // Bin 46 is 990.52734375 Hz, shown as 990.53; 0.005 is the largest error that rounding to 2
    // decimals can add.
    EXPECT_NEAR(shown(ANALIZOR_CURSOR_FRECVENTA_CANAL1), 46 * 44100.0 / 2048.0, 0.005);  // and to 2
}

TEST_F(AnalyserMeasuring, TonesBetweenBinsReadTheirInterpolatedFrequencyAndLevel)
{
    std::printf("%10s %7s | %12s %10s | %11s %9s\n", "tone Hz", "amp.", "peak Hz", "error bin", "level dBFS", "error dB");
    // The bins lie at various distances from a whole one. Reading just the largest Hann bin would
    // be up to half a bin off in frequency and about 1.4 dB low in level, so these bounds hold
    // only with interpolation.
    for (double bin : {46.44, 100.25, 464.5, 700.125, 1000.8}) {
        for (double amplitude : {0.9, 0.05, 0.011}) {
            feed(tones({{bin, amplitude}}));
            const double hz = shown(ANALIZOR_FRECVENTA_VARF_CANAL1);
            const double level = shown(ANALIZOR_NIVEL_VARF_CANAL1);
            // Converted back to bins so one bound serves the whole range: 0.05 bin is about 1.08
            // Hz.
            const double binError = hz / hzPerBin - bin;
            const double levelError = level - 20 * std::log10(amplitude);
            std::printf("%10.2f %7.3f | %12.2f %+10.4f | %11.2f %+9.3f\n", bin * hzPerBin, amplitude, hz, binError, level,
                        levelError);
            // The readouts show 2 decimals: 0.005 Hz and 0.005 dB of rounding on top of the bounds.
            EXPECT_LT(std::fabs(binError), 0.05) << "tone at bin " << bin;
            EXPECT_LT(std::fabs(levelError), 0.1) << "tone at bin " << bin;
        }
    }
}

TEST_F(AnalyserMeasuring, EachGraphDescribesItsPeakToScreenReaders)
{
    // Channel 2's tone lies halfway between bins 100 and 101, whose own powers are about 1.4 dB
    // below the tone's. The power expected, 0.1² / 16 = 0.000625, is therefore the interpolated
    // one, in step with the -20.00 dBFS beside it.
    feed(tones({{47, 1.0}}), tones({{100.5, 0.1}}));
    EXPECT_EQ(uitest::control(analizor, ANALIZOR_GRAPH_CANAL1)->accessibleDescription(),
              "Peak 1012.06 Hz, 0.00 dBFS (power 0.0625 full scale²)");
    EXPECT_EQ(uitest::control(analizor, ANALIZOR_GRAPH_CANAL2)->accessibleDescription(),
              "Peak 2164.09 Hz, -20.00 dBFS (power 0.000625 full scale²)");
}

TEST_F(AnalyserMeasuring, OnePercentSecondHarmonicReadsOnePercentThd)
{
    const double f = 1000.0 / hzPerBin;
    // The harmonic has 0.005 / 0.5 = 1 % of the fundamental's amplitude, which is 20 * log10(0.01)
    // = -40 dB. The fundamental sits at bin 46.44 and the harmonic at 92.88, so both spread over
    // several bins that have to be gathered.
    feed(tones({{f, 0.5}, {2 * f, 0.005}}));
    EXPECT_NEAR(shown(ANALIZOR_THD_CANAL1), 1.00, 0.05);
    EXPECT_NEAR(shown(ANALIZOR_THD_DB_CANAL1), -40.0, 0.5);
    EXPECT_NEAR(shown(ANALIZOR_FRECVENTA_VARF_CANAL1), 1000.0, 0.05 * hzPerBin);
}

// The THD readout against the exact figure of the very samples (a least-squares fit at the frequency
// synthesised): 1000 Hz at 0.5 with a 1 % second harmonic, between bins, reads 1.000 % under every window,
// the rectangular one too, whose leakage swamps the harmonic's bins of the spectrum.
TEST_F(AnalyserMeasuring, OnePercentSecondHarmonicReadsItsExactThdUnderEveryWindow)
{
    const double f = 1000.0 / hzPerBin;
    for (int window = 0; window < 4; window++) {
        SetCtrlVal(analizor, ANALIZOR_FEREASTRA, window);
        for (double phase : {0.4, 1.3, 2.5}) {
            std::vector<double> block = tones({{f, 0.5}});
            for (int t = 0; t < LUNGIME_BLOC; t++)
                block[t] += 0.005 * std::sin(2 * M_PI * 2 * f * t / LUNGIME_BLOC + phase);
            feed(block);
            const double exact = testsignals::exactHarmonics(block, f).thd;
            // Shown to 3 decimals in % and 2 in dB.
            EXPECT_NEAR(shown(ANALIZOR_THD_CANAL1), 100 * exact, 0.0005 + 1e-4) << "window " << window;
            EXPECT_NEAR(shown(ANALIZOR_THD_DB_CANAL1), 20 * std::log10(exact), 0.005 + 1e-3) << "window " << window;
        }
    }
}

// Sines rounded to 8 bits, as the input delivers them: their distortion lies near the rounding noise, which
// the spectrum's bins around each harmonic hold too. The readout is the exact THD of the samples less the
// noise's expected share: THD² within twice that share (and the readout's rounding).
TEST_F(AnalyserMeasuring, EightBitSinesReadTheExactThdOfTheirSamples)
{
    struct Case {
        double hz, amplitude;
    };
    for (const Case &c : {Case{1000, 0.5}, Case{55.5, 0.1}}) {
        const double f = c.hz / hzPerBin;
        const std::vector<double> block = testsignals::eightBitSine(LUNGIME_BLOC, f, c.amplitude, 0.0);
        feed(block);
        const testsignals::ExactHarmonics exact = testsignals::exactHarmonics(block, f);
        const double read = shown(ANALIZOR_THD_CANAL1) / 100;
        std::printf("%.1f Hz at %.1f FS: THD %.3f %%, exact %.3f %%, noise's share %.3f %%\n", c.hz, c.amplitude,
                    100 * read, 100 * exact.thd, 100 * std::sqrt(exact.noiseShareOfThdSquared));
        const double rounding = 2 * exact.thd * 0.000005;
        EXPECT_NEAR(read * read, exact.thd * exact.thd, 2 * exact.noiseShareOfThdSquared + rounding) << c.hz << " Hz";
    }
}

// No tone stands above the noise (its peak bin under 100 times the noise's mean power per bin, or below the
// -140 dBFS floor): every tone readout shows "---", and the graph's description says so.
TEST_F(AnalyserMeasuring, WithoutAToneEveryToneReadoutShowsDashes)
{
    const int toneReadouts[] = {ANALIZOR_FRECVENTA_VARF_CANAL1, ANALIZOR_NIVEL_VARF_CANAL1, ANALIZOR_THD_CANAL1,
                                ANALIZOR_THD_DB_CANAL1,         ANALIZOR_THDN_CANAL1,       ANALIZOR_SNR_CANAL1,
                                ANALIZOR_SINAD_CANAL1,          ANALIZOR_ENOB_CANAL1};
    srandnum(99);
    const std::vector<std::pair<const char *, std::vector<double>>> cases = {
        {"silence", std::vector<double>(LUNGIME_BLOC, 0.0)},
        {"a constant", std::vector<double>(LUNGIME_BLOC, 0.25)},
        {"white noise", noise(0.3)},
    };
    for (const auto &[name, block] : cases) {
        feed(tones({{100.5, 0.5}}));
        EXPECT_NE(shownText(analizor, ANALIZOR_THD_CANAL1), "---");
        feed(block);
        for (int control : toneReadouts)
            EXPECT_EQ(shownText(analizor, control), "---") << name << ", control " << control;
        EXPECT_EQ(uitest::control(analizor, ANALIZOR_GRAPH_CANAL1)->accessibleDescription(), "No tone above the noise")
            << name;
    }
    // A tone 2 dB under the noise's total power (0.02 against 0.03) stands 26 dB above the noise in its bins.
    std::vector<double> block = noise(0.3);
    const std::vector<double> tone = tones({{300.3, 0.2}});
    for (int t = 0; t < LUNGIME_BLOC; t++)
        block[t] += tone[t];
    feed(block);
    for (int control : toneReadouts)
        EXPECT_NE(shownText(analizor, control), "---") << "control " << control;
    EXPECT_NEAR(shown(ANALIZOR_FRECVENTA_VARF_CANAL1), 300.3 * hzPerBin, 0.05 * hzPerBin);
}

// A panel freshly loaded shows "---" in every tone readout until a tone is measured.
TEST_F(AnalyserMeasuring, AFreshPanelShowsDashesInEveryToneReadout)
{
    const int fresh = LoadPanel(0, "analizor.uir", 1);
    ASSERT_GT(fresh, 0);
    for (int control = ANALIZOR_FRECVENTA_VARF_CANAL1; control <= ANALIZOR_ENOB_CANAL2; control++)
        EXPECT_EQ(shownText(fresh, control), "---") << "control " << control;
    // Nor has the cursor a power before anything is drawn.
    EXPECT_EQ(shownText(fresh, ANALIZOR_CURSOR_Y_CANAL1), "---");
    EXPECT_EQ(shownText(fresh, ANALIZOR_CURSOR_Y_CANAL2), "---");
}

// A tone whose second harmonic lies past the last bin (above 11 kHz) has no THD: "---", its other readouts
// shown.
TEST_F(AnalyserMeasuring, ToneWithoutHarmonicsInTheBandHasNoThd)
{
    feed(tones({{700.3, 0.5}}));
    EXPECT_EQ(shownText(analizor, ANALIZOR_THD_CANAL1), "---");
    EXPECT_EQ(shownText(analizor, ANALIZOR_THD_DB_CANAL1), "---");
    EXPECT_NEAR(shown(ANALIZOR_FRECVENTA_VARF_CANAL1), 700.3 * hzPerBin, 0.05 * hzPerBin);
    EXPECT_NE(shownText(analizor, ANALIZOR_SINAD_CANAL1), "---");
}

TEST_F(AnalyserMeasuring, FullScaleWholePeriodSineOnThe8BitLoopbackReadsItsSinad)
{
    // The function generator's 1000 Hz rounded up to 47 whole periods in the 2048-sample loop: 1012.06 Hz.
    std::vector<double> sine(LUNGIME_BLOC);
    double phase = 0;
    // SineWave takes cycles per sample, here 47 / 2048. With whole periods in the block the looped
    // output joins end to start without a jump, which would otherwise add distortion of its own.
    SineWave(LUNGIME_BLOC, 1.0, 47.0 / LUNGIME_BLOC, &phase, sine.data());
    playSignal(sine, sine);
    // The panel has to be visible for this case, since its own timers do the acquiring and
    // displaying that awaitFreshAnalyser waits for.
    ASSERT_TRUE(showSettled());
    ASSERT_TRUE(awaitFreshAnalyser());
    const double sinad = shown(ANALIZOR_SINAD_CANAL1);
    std::printf("SINAD %.2f dB, THD+N %.2f dB, SNR %.2f dB, THD %.3f %%, ENOB %.2f bits at %.2f Hz\n", sinad,
                shown(ANALIZOR_THDN_CANAL1), shown(ANALIZOR_SNR_CANAL1), shown(ANALIZOR_THD_CANAL1),
                shown(ANALIZOR_ENOB_CANAL1), shown(ANALIZOR_FRECVENTA_VARF_CANAL1));
    EXPECT_NEAR(sinad, 47.9, 0.5);
    EXPECT_NEAR(shown(ANALIZOR_SINAD_CANAL2), 47.9, 0.5);
    EXPECT_NEAR(shown(ANALIZOR_THDN_CANAL1), -sinad, 0.01);
    // ENOB turns the ratio into the bits an ideal converter would need: (47.9 - 1.76) / 6.02 is
    // about 7.66, a little under the 8 bits of the samples.
    EXPECT_NEAR(shown(ANALIZOR_ENOB_CANAL1), (sinad - 1.76) / 6.02, 0.01);
    EXPECT_NEAR(shown(ANALIZOR_FRECVENTA_VARF_CANAL1), 1012.06, 0.01);
}

TEST_F(AnalyserMeasuring, AveragingNarrowsTheNoiseFloorAsNGrows)
{
    srandnum(2024);
    feed(noise(0.5));
    double previous = spread(plots()[0].y);
    std::printf("averaging off: spread %.3f\n", previous);
    EXPECT_GT(previous, 0.8);
    SetCtrlVal(analizor, ANALIZOR_MEDIERE_CANAL1, AVERAGE_LINEAR);
    for (int n : {4, 16, 64}) {
        SetCtrlVal(analizor, ANALIZOR_NUMAR_MEDIERI_CANAL1, n);
        for (int b = 0; b < n + 3; b++)
            feed(noise(0.5));
        EXPECT_EQ(shown(ANALIZOR_BLOCURI_MEDIATE_CANAL1), n);
        const double now = spread(plots()[0].y);
        std::printf("linear N=%2d: spread %.3f (1/sqrt(N) = %.3f)\n", n, now, 1 / std::sqrt(n));
        EXPECT_LT(now, previous);
        EXPECT_NEAR(now, 1 / std::sqrt(n), 0.25 / std::sqrt(n));
        previous = now;
    }
    // A tick that finds no new block takes nothing in.
    SetCtrlVal(analizor, ANALIZOR_MEDIERE_CANAL1, AVERAGE_EXPONENTIAL);
    SetCtrlVal(analizor, ANALIZOR_NUMAR_MEDIERI_CANAL1, 8);
    feed(noise(0.5));
    tick();
    EXPECT_EQ(shown(ANALIZOR_BLOCURI_MEDIATE_CANAL1), 1);
    for (int b = 0; b < 60; b++)
        feed(noise(0.5));
    EXPECT_EQ(shown(ANALIZOR_BLOCURI_MEDIATE_CANAL1), 8);
    EXPECT_NEAR(spread(plots()[0].y), 1 / std::sqrt(15.0), 0.25 / std::sqrt(15.0));
    // Channel 2 was never averaged.
    EXPECT_GT(spread(plots(ANALIZOR_GRAPH_CANAL2)[0].y), 0.8);
    EXPECT_EQ(shown(ANALIZOR_BLOCURI_MEDIATE_CANAL2), 0);
}

// A block is new when the recording delivered it: blocks alike sample for sample (a whole-period tone) each
// count, and a tick without a new block adds none.
TEST_F(AnalyserMeasuring, IdenticalBlocksEachCountInTheAverage)
{
    const std::vector<double> steady = tones({{47, 0.5}});
    for (int mode : {AVERAGE_LINEAR, AVERAGE_EXPONENTIAL}) {
        SetCtrlVal(analizor, ANALIZOR_MEDIERE_CANAL1, mode);
        SetCtrlVal(analizor, ANALIZOR_NUMAR_MEDIERI_CANAL1, 8);
        ReseteazaMediereCanal1(analizor, ANALIZOR_RESET_CANAL1, EVENT_COMMIT, nullptr, 0, 0);
        for (int b = 1; b <= 5; b++) {
            feed(steady);
            EXPECT_EQ(shown(ANALIZOR_BLOCURI_MEDIATE_CANAL1), b) << "averaging " << mode;
        }
        tick();
        tick();
        EXPECT_EQ(shown(ANALIZOR_BLOCURI_MEDIATE_CANAL1), 5) << "averaging " << mode;
        for (int b = 0; b < 5; b++)
            feed(steady);
        EXPECT_EQ(shown(ANALIZOR_BLOCURI_MEDIATE_CANAL1), 8) << "averaging " << mode;
    }
}

// On the loopback cable a whole-period tone gives blocks alike sample for sample: the average fills up.
TEST_F(AnalyserMeasuring, SteadyWholePeriodToneOnTheLoopbackFillsTheAverage)
{
    playSignal(sineLoop(LUNGIME_BLOC, 47, 0.5), sineLoop(LUNGIME_BLOC, 47, 0.5));
    SetCtrlVal(analizor, ANALIZOR_MEDIERE_CANAL1, AVERAGE_LINEAR);
    SetCtrlVal(analizor, ANALIZOR_NUMAR_MEDIERI_CANAL1, 16);
    ASSERT_TRUE(showSettled());
    ASSERT_TRUE(awaitFreshAnalyser());
    ReseteazaMediereCanal1(analizor, ANALIZOR_RESET_CANAL1, EVENT_COMMIT, nullptr, 0, 0);
    // Each display tick that finds a new block takes it in: 16 of them, in about 1.6 s.
    EXPECT_TRUE(uitest::waitUntil([] { return shown(ANALIZOR_BLOCURI_MEDIATE_CANAL1) == 16; }, 10000))
        << "averaged " << shown(ANALIZOR_BLOCURI_MEDIATE_CANAL1);
    EXPECT_NEAR(shown(ANALIZOR_FRECVENTA_VARF_CANAL1), 47 * hzPerBin, 0.01);
}

TEST_F(AnalyserMeasuring, PeakHoldKeepsAToneThatHasStoppedUntilReset)
{
    SetCtrlVal(analizor, ANALIZOR_RETINERE_VARF_CANAL1, 1);
    feed(tones({{200, 0.8}}));
    srandnum(5);
    for (int b = 0; b < 5; b++)
        feed(noise(0.001));
    auto drawn = plots();
    // Plot 0 is the live spectrum and plot 1 the hold, an order the checks below depend on.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_LT(drawn[0].y[200], 1e-8);                      // the live spectrum has lost the tone
    // The tone's peak was 0.8² / 16 = 0.04, and five quiet blocks must not have lowered it.
    EXPECT_NEAR(drawn[1].y[200], 0.8 * 0.8 / 16, 1e-6);   // the hold has it
    EXPECT_EQ(drawn[1].colour, CULOARE_RETINERE_VARF);
    // Channel 2 received the same blocks, but its own hold is off, so it has the live plot alone.
    EXPECT_EQ(plots(ANALIZOR_GRAPH_CANAL2).size(), 1u);

    uitest::click(analizor, ANALIZOR_RESET_CANAL1);
    feed(noise(0.001));
    drawn = plots();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].y, drawn[0].y);  // the hold starts again from the next block

    SetCtrlVal(analizor, ANALIZOR_RETINERE_VARF_CANAL1, 0);
    // This tone arrives while the hold is off and must leave no trace in it when it is switched on
    // again.
    feed(tones({{300, 0.8}}));
    EXPECT_EQ(plots().size(), 1u);
    // Switched on again, the hold starts from the next block, without what it held before.
    SetCtrlVal(analizor, ANALIZOR_RETINERE_VARF_CANAL1, 1);
    feed(noise(0.001));
    drawn = plots();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].y, drawn[0].y);
}

TEST_F(AnalyserMeasuring, DbfsPutsAFullScaleSineAtZeroInEveryWindowAboveAFloorOfMinus140)
{
    SetCtrlVal(analizor, ANALIZOR_DBFS_CANAL1, 1);
    // Each window scales a sine's peak differently, so 0 dBFS in all four shows that the reference
    // follows the window. The tone sits on a whole bin, so its full level falls on bin 100 itself.
    for (int window = 0; window < 4; window++) {
        SetCtrlVal(analizor, ANALIZOR_FEREASTRA, window);
        feed(tones({{100, 1.0}}), std::vector<double>(LUNGIME_BLOC, 0.0));
        const auto drawn = plots();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_NEAR(*std::max_element(drawn[0].y.begin(), drawn[0].y.end()), 0.0, 1e-9) << "window " << window;
        EXPECT_NEAR(drawn[0].y[100], 0.0, 1e-9) << "window " << window;
        EXPECT_NEAR(shown(ANALIZOR_NIVEL_VARF_CANAL1), 0.0, 0.005) << "window " << window;
        EXPECT_EQ(*std::min_element(drawn[0].y.begin(), drawn[0].y.end()), -140.0);  // far bins are below the floor
    }
    BenchGraph *graph = graph1();
    EXPECT_FALSE(graph->isLogarithmic());
    // Qwt works out the axis divisions when the plot is updated, so they are read after a replot.
    graph->replot();
    EXPECT_EQ(graph->axisScaleDiv(QwtPlot::yLeft).lowerBound(), -140.0);
    EXPECT_EQ(graph->axisScaleDiv(QwtPlot::yLeft).upperBound(), 20.0);
    EXPECT_EQ(graph->axisTitle(QwtPlot::yLeft).text(), "Power (dBFS)");
    uitest::click(analizor, ANALIZOR_LINLOG_CANAL1);  // the command keeps its meaning under dBFS
    feed(tones({{100, 1.0}}), std::vector<double>(LUNGIME_BLOC, 0.0));
    EXPECT_EQ(linLogCanal1, 1);
    EXPECT_FALSE(graph->isLogarithmic());
    EXPECT_EQ(graph->axisScaleDiv(QwtPlot::yLeft).lowerBound(), -140.0);
    uitest::click(analizor, ANALIZOR_LINLOG_CANAL1);
    // Channel 2 stays on the logarithmic full-scale² axis.
    EXPECT_TRUE(uitest::graph(analizor, ANALIZOR_GRAPH_CANAL2)->isLogarithmic());
    // Silence has zero power, which a logarithmic axis cannot show, so it is drawn at the floor of
    // 1e-10.
    EXPECT_EQ(plots(ANALIZOR_GRAPH_CANAL2)[0].y[100], 1e-10);

    // The Lin/Log state is kept and comes back with the full-scale² axis.
    SetCtrlVal(analizor, ANALIZOR_DBFS_CANAL1, 0);
    // The second click put linLogCanal1 back to 0, so this tick has to return to the logarithmic
    // axis, not the linear one.
    feed(tones({{100, 1.0}}));
    EXPECT_TRUE(graph->isLogarithmic());
    EXPECT_EQ(graph->axisTitle(QwtPlot::yLeft).text(), "Power (full scale²)");
}

TEST_F(AnalyserMeasuring, FreezeHoldsTheAverageShownAndRedrawsItInTheUnitsChosen)
{
    SetCtrlVal(analizor, ANALIZOR_MEDIERE_CANAL1, AVERAGE_LINEAR);
    SetCtrlVal(analizor, ANALIZOR_NUMAR_MEDIERI_CANAL1, 4);
    srandnum(11);
    for (int b = 0; b < 4; b++) {
        std::vector<double> block = tones({{300.3, 0.5}});
        // The hiss keeps the bins far from the tone above the 1e-10 drawing floor. A bin resting
        // on that floor would read about -88 dBFS from the plotted value but lower from its true
        // power, and the comparison at the end would fail.
        const std::vector<double> hiss = noise(0.01);
        for (int t = 0; t < LUNGIME_BLOC; t++)
            block[t] += hiss[t];
        feed(block);
    }
    const auto before = plots();
    const double thd = shown(ANALIZOR_THD_CANAL1);
    SetCtrlVal(analizor, ANALIZOR_AFIS_CANAL1, 1);
    for (int b = 0; b < 3; b++)
        feed(noise(0.2));
    // An unchanged handle shows that the plot was left in place, not deleted and drawn again with
    // equal values.
    EXPECT_EQ(plots()[0].handle, before[0].handle);
    EXPECT_EQ(plots()[0].y, before[0].y);
    EXPECT_EQ(shown(ANALIZOR_THD_CANAL1), thd);
    EXPECT_EQ(shown(ANALIZOR_BLOCURI_MEDIATE_CANAL1), 4);

    // Changing units has to redraw the frozen average itself: the noise fed next drives the tick
    // but must not reach the plot.
    SetCtrlVal(analizor, ANALIZOR_DBFS_CANAL1, 1);
    feed(noise(0.2));
    const auto inDb = plots()[0].y;
    // The reference 1/16 is the power of a full-scale sine under the Hann window, so a plotted
    // 0.5² / 16 = 0.015625 becomes about -6.02 dBFS.
    for (size_t k = 0; k < inDb.size(); k++)
        ASSERT_NEAR(inDb[k], std::max(-140.0, 10 * std::log10(before[0].y[k] / (1.0 / 16))), 1e-9) << "bin " << k;
}

TEST_F(AnalyserMeasuring, TheCursorSnapsByFrequencyAloneAndMovesWithTheArrowKeys)
{
    // A strong tone at bin 47 and a weaker one 5 bins (a few pixels) higher: a click at bin 47's frequency,
    // level with the weaker tone's top, lies nearer to that top than to bin 47's own point.
    feed(tones({{47, 0.8}, {52, 0.08}}));
    // Frozen before the panel is shown, because the timers start then and would replace these
    // tones with whatever the loopback carries.
    SetCtrlVal(analizor, ANALIZOR_AFIS_CANAL1, 1);
    ASSERT_TRUE(showSettled());
    BenchGraph *graph = graph1();
    graph->replot();
    const auto drawn = plots();
    const QPoint click(static_cast<int>(std::lround(graph->transform(QwtPlot::xBottom, 47))),
                       static_cast<int>(graph->transform(QwtPlot::yLeft, drawn[0].y[52])));
    QTest::mouseClick(graph->canvas(), Qt::LeftButton, Qt::NoModifier, click);
    double x = 0, y = 0;
    GetGraphCursor(analizor, ANALIZOR_GRAPH_CANAL1, 1, &x, &y);
    const double binsPerPixel = graph->invTransform(QwtPlot::xBottom, 1) - graph->invTransform(QwtPlot::xBottom, 0);
    // Several bins can share one pixel column, so a click cannot be expected to hit bin 47
    // exactly, just to come within one pixel's worth of bins.
    EXPECT_LE(std::fabs(x - 47), binsPerPixel);

    // Moves the cursor from wherever the click put it to exactly bin 47, so the key checks start
    // from a known point.
    graph->moveCursorBy(47 - static_cast<int>(x));
    QTest::keyClick(graph->canvas(), Qt::Key_Right);
    GetGraphCursor(analizor, ANALIZOR_GRAPH_CANAL1, 1, &x, &y);
    EXPECT_EQ(x, 48.0);
    EXPECT_EQ(y, drawn[0].y[48]);
    // Shift makes the arrow step ten points: 48 - 10 = 38.
    QTest::keyClick(graph->canvas(), Qt::Key_Left, Qt::ShiftModifier);
    GetGraphCursor(analizor, ANALIZOR_GRAPH_CANAL1, 1, &x, &y);
    EXPECT_EQ(x, 38.0);
    // The key moves the cursor at once, but its frequency readout waits for a tick: 38 *
    // 21.533203125 is about 818.26 Hz.
    CallTimerAfisAnalizor(analizor, ANALIZOR_TIMER_AFIS, EVENT_TIMER_TICK, nullptr, 0, 0);
    EXPECT_NEAR(shown(ANALIZOR_CURSOR_FRECVENTA_CANAL1), 38 * 44100.0 / 2048.0, 0.005);
}

// The cursor power has the graph's unit: full scale² (3 significant digits, trailing zeros kept) or dBFS
// (to 0.01 dB), and keeps its room as the unit changes.
TEST_F(AnalyserMeasuring, CursorPowerShowsTheGraphsUnit)
{
    feed(tones({{100, 1.0}}));
    graph1()->moveCursorBy(-2000);
    graph1()->moveCursorBy(100);
    feed(tones({{100, 1.0}}));
    EXPECT_EQ(shownText(analizor, ANALIZOR_CURSOR_Y_CANAL1), "0.0625 FS²");  // 1/16: a full-scale sine's peak bin
    const int width = uitest::control(analizor, ANALIZOR_CURSOR_Y_CANAL1)->minimumSizeHint().width();
    SetCtrlVal(analizor, ANALIZOR_DBFS_CANAL1, 1);
    feed(tones({{100, 0.5}}));
    EXPECT_EQ(shownText(analizor, ANALIZOR_CURSOR_Y_CANAL1), "-6.02 dBFS");
    EXPECT_EQ(uitest::control(analizor, ANALIZOR_CURSOR_Y_CANAL1)->minimumSizeHint().width(), width);
    feed(tones({{100, 0.9999}}));
    EXPECT_EQ(shownText(analizor, ANALIZOR_CURSOR_Y_CANAL1), "0.00 dBFS");
    feed(tones({{100, 0.9943}}));  // -0.0498 dB
    EXPECT_EQ(shownText(analizor, ANALIZOR_CURSOR_Y_CANAL1), "-0.0500 dBFS");
    SetCtrlVal(analizor, ANALIZOR_DBFS_CANAL1, 0);
    feed(tones({{100, 0.001}}));
    EXPECT_EQ(shownText(analizor, ANALIZOR_CURSOR_Y_CANAL1), "6.25e-08 FS²");
}

TEST_F(AnalyserMeasuring, TheScaleCommandShowsWhichScaleIsOn)
{
    feed(tones({{47, 0.8}}));
    EXPECT_TRUE(switchIsOn(analizor, ANALIZOR_LINLOG_CANAL1));  // pressed: logarithmic
    uitest::click(analizor, ANALIZOR_LINLOG_CANAL1);
    // The click flips the flag straight away, while the button and the axis follow at the next
    // tick.
    EXPECT_EQ(linLogCanal1, 1);
    feed(tones({{47, 0.8}}));
    EXPECT_FALSE(switchIsOn(analizor, ANALIZOR_LINLOG_CANAL1));
    EXPECT_FALSE(graph1()->isLogarithmic());
    linLogCanal1 = 0;  // whatever sets the state, the command shows it at the next tick
    feed(tones({{47, 0.8}}));
    EXPECT_TRUE(switchIsOn(analizor, ANALIZOR_LINLOG_CANAL1));
    EXPECT_TRUE(graph1()->isLogarithmic());
}

TEST_F(AnalyserMeasuring, FrequencyAxisIsLabelledInHzLinearOrLogarithmic)
{
    feed(tones({{47, 0.8}}));
    ASSERT_TRUE(showSettled());
    BenchGraph *graph = graph1();
    // Brings the divisions up to date before they are read, as feeding a block does not promise a
    // redraw.
    graph->updateAxes();
    const QList<double> ticks = graph->axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick);
    ASSERT_GE(ticks.size(), 3);
    // The axis is stored in bins but marked at whole kilohertz, so major ticks fall on fractional
    // bins: 5 kHz is at bin 232.2.
    for (double tick : ticks) {
        const double hz = tick * hzPerBin;
        EXPECT_NEAR(hz / 1000, std::round(hz / 1000), 1e-9) << "a tick at " << hz << " Hz";
    }
    EXPECT_EQ(graph->axisScaleDraw(QwtPlot::xBottom)->label(1000 / hzPerBin).text(), "1 kHz");
    EXPECT_EQ(graph->axisScaleDraw(QwtPlot::xBottom)->label(500 / hzPerBin).text(), "500 Hz");
    // Labels can be asked for at positions without a tick; 1024 is the top of the span.
    EXPECT_EQ(graph->axisScaleDraw(QwtPlot::xBottom)->label(1024).text(), "22.05 kHz");

    SetCtrlVal(analizor, ANALIZOR_AXA_FRECVENTA, 1);
    feed(tones({{47, 0.8}}));
    EXPECT_TRUE(graph->isXLogarithmic());
    EXPECT_TRUE(uitest::graph(analizor, ANALIZOR_GRAPH_CANAL2)->isXLogarithmic());  // one axis setting for both
    graph->updateAxes();
    // A reference into the graph's own axis, valid for these checks because the axes are not
    // updated again before the test ends.
    const QwtScaleDiv &log = graph->axisScaleDiv(QwtPlot::xBottom);
    // A logarithmic axis cannot start at bin 0, so it begins at 20 Hz, about bin 0.93.
    EXPECT_NEAR(log.lowerBound() * hzPerBin, 20.0, 1e-9);
    EXPECT_NEAR(log.upperBound() * hzPerBin, 22050.0, 1e-9);
    const QList<double> decades = log.ticks(QwtScaleDiv::MajorTick);
    for (double hz : {100.0, 1000.0, 10000.0})
        EXPECT_TRUE(std::any_of(decades.begin(), decades.end(), [hz](double t) { return std::fabs(t * hzPerBin - hz) < 1e-6; }))
            << hz << " Hz is labelled";
    // transformation() returns a new copy that the caller owns, so the unique_ptr deletes it.
    const std::unique_ptr<QwtTransform> transform(graph->axisScaleEngine(QwtPlot::xBottom)->transformation());
    EXPECT_NE(dynamic_cast<const QwtLogTransform *>(transform.get()), nullptr);
}

TEST_F(AnalyserMeasuring, WheelZoomsRightDragPansAndFullSpanRestores)
{
    feed(tones({{47, 0.8}}));
    ASSERT_TRUE(showSettled());
    BenchGraph *graph = graph1();
    graph->replot();
    const QPoint at(static_cast<int>(graph->transform(QwtPlot::xBottom, 500)), graph->canvas()->height() / 2);
    // Found from the whole pixel and not assumed to be 500, because rounding to a pixel shifts the
    // position slightly.
    const double underMouse = graph->invTransform(QwtPlot::xBottom, at.x());
    for (int step = 0; step < 5; step++) {
        // An angle delta of 120 is one notch of an ordinary wheel. sendEvent delivers it at once,
        // so the zoom is done when the loop ends.
        QWheelEvent wheel(at, graph->canvas()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(graph->canvas(), &wheel);
    }
    double from = 0, to = 0;
    graph->xView(from, to);
    // Each notch keeps 0.8 of the width: 1024 * 0.8^5 is about 335.5 bins.
    EXPECT_NEAR(to - from, 1024 * std::pow(0.8, 5), 1.0);
    EXPECT_LT(from, 500);
    EXPECT_GT(to, 500);
    graph->replot();
    const double binsPerPixel = graph->invTransform(QwtPlot::xBottom, 1) - graph->invTransform(QwtPlot::xBottom, 0);
    EXPECT_NEAR(graph->invTransform(QwtPlot::xBottom, at.x()), underMouse, binsPerPixel);  // what is under the mouse stays

    const double width = to - from;
    const QPoint start(graph->canvas()->width() / 2, graph->canvas()->height() / 2);
    QTest::mousePress(graph->canvas(), Qt::RightButton, Qt::NoModifier, start);
    // The zoomed view starts near bin 336, which leaves room on the left for the 50-pixel drag to
    // move it without reaching the end of the span.
    QTest::mouseMove(graph->canvas(), start + QPoint(50, 0));
    QTest::mouseRelease(graph->canvas(), Qt::RightButton, Qt::NoModifier, start + QPoint(50, 0));
    double panFrom = 0, panTo = 0;
    graph->xView(panFrom, panTo);
    EXPECT_LT(panFrom, from);  // dragging right shows lower frequencies
    EXPECT_NEAR(panTo - panFrom, width, 1e-6);

    // Zooming out never goes past the full span; the Full span command undoes any zoom.
    graph->zoomX(10, -1);
    // Ten times the present width would be wider than the data, so the view must stop at exactly 0
    // to 1024.
    graph->xView(from, to);
    EXPECT_EQ(from, 0.0);
    EXPECT_EQ(to, 1024.0);
    // Narrows the view to about 102 bins so that the Full span command has something to undo.
    graph->zoomX(0.1, -1);
    uitest::click(analizor, ANALIZOR_SPAN_COMPLET);
    graph->xView(from, to);
    EXPECT_EQ(from, 0.0);
    EXPECT_EQ(to, 1024.0);
}

// The + and - keys are commands of each graph's canvas: pressed on the focused graph they zoom its frequency
// axis around the middle by the magnifier's key step (the other graph stays), and the shortcuts window
// lists them with the graph's name.
TEST_F(AnalyserMeasuring, PlusAndMinusZoomTheFocusedGraphAndAreListedWithIt)
{
    feed(tones({{47, 0.8}}));
    ASSERT_TRUE(showSettled());
    const QSet<QString> listed = uitest::shortcutWindowRows(uitest::panelWindow(analizor));
    for (const auto &[control, other] : {std::pair{ANALIZOR_GRAPH_CANAL1, ANALIZOR_GRAPH_CANAL2},
                                         std::pair{ANALIZOR_GRAPH_CANAL2, ANALIZOR_GRAPH_CANAL1}}) {
        BenchGraph *graph = uitest::graph(analizor, control);
        auto *magnifier = graph->findChild<FrequencyMagnifier *>();
        ASSERT_NE(magnifier, nullptr);
        const double step = magnifier->keyFactor();
        ASSERT_LT(step, 1.0);
        struct Press {
            const char *key;
            double span;  // of the full span, after the key
        };
        for (const Press press : {Press{"+", step}, Press{"+", step * step}, Press{"-", step}}) {
            uitest::pressWindowKey(analizor, QKeySequence(press.key), graph->canvas());
            double from = 0, to = 0;
            graph->xView(from, to);
            EXPECT_NEAR(to - from, 1024 * press.span, 1e-6) << press.key << " on graph " << control;
            EXPECT_NEAR((from + to) / 2, 512, 1e-6) << press.key << " on graph " << control;
        }
        double from = 0, to = 0;
        uitest::graph(analizor, other)->xView(from, to);
        EXPECT_EQ(to - from, 1024.0) << "the graph without the focus keeps its view";
        const QString where = graph->canvas()->accessibleName();
        for (const QString &row : {"+ | Zoom the frequency axis in around the middle | " + where,
                                   "- | Zoom the frequency axis out around the middle | " + where})
            EXPECT_TRUE(listed.contains(row)) << row.toStdString();
        SpanCompletAnalizor(analizor, ANALIZOR_SPAN_COMPLET, EVENT_COMMIT, nullptr, 0, 0);
    }
}

TEST_F(AnalyserMeasuring, WindowFitsIn1024By700AtItsMinimumSize)
{
    QWidget *window = uitest::panelWindow(analizor);
    ASSERT_NE(window, nullptr);
    // Takes the larger of the layout's minimum and the explicitly set one, separately for width
    // and height, since either can stop the window from shrinking.
    const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
    EXPECT_LE(minimum.width(), 1024);
    EXPECT_LE(minimum.height(), 700);
}

}  // namespace
