// The analyser's FFT lengths beyond one block, on its real panel, headless: synthesised recordings handed to
// it block by block as the recording delivers them (the panel hidden, so only the test's ticks run), and
// the loopback cable for the whole path. Each length resolves what its bins say, its readouts hold at every
// length, successive spectra take contiguous frames half a length apart, and one block stays the default.
#include "acquisition_support.h"

#include "analizor.h"
#include "analizor_export.h"
#include "flux_achizitie.h"
#include "general.h"
#include "spectral_averaging.h"
#include "spectral_windows.h"
#include "spectrum.h"
#include "synthesis.h"
#include "uitest.h"
#include "ui_driver.h"
#include "Wavora.h"

#include <QComboBox>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace acquisition;

constexpr int lengths[] = {2048, 4096, 8192, 16384, 32768, 65536};

int lengthIndex(int length)
{
    return static_cast<int>(std::find(std::begin(lengths), std::end(lengths), length) - std::begin(lengths));
}

struct Tone {
    double hz;
    double amplitude;
};

// `frames` samples of the tones, from frame `first` of the recording on.
std::vector<double> tones(int frames, const std::vector<Tone> &list, long first = 0)
{
    std::vector<double> samples(static_cast<size_t>(frames), 0.0);
    for (const Tone &tone : list)
        for (int t = 0; t < frames; t++)
            samples[t] += tone.amplitude * std::sin(2 * M_PI * tone.hz * double(first + t) / 44100.0 + 0.4);
    return samples;
}

class AnalyserLength : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        analyserPanel();
        lengthAtLoad = LungimeFftAnalizor();
    }
    static int lengthAtLoad;

    void SetUp() override
    {
        ASSERT_GT(analizor, 0) << "analizor.uir did not load";
        HidePanel(analizor);
        ASSERT_EQ(RezervaFlux(), 0);
        for (int control : {ANALIZOR_AFIS_CANAL1, ANALIZOR_AFIS_CANAL2, ANALIZOR_DBFS_CANAL1, ANALIZOR_DBFS_CANAL2,
                            ANALIZOR_MEDIERE_CANAL1, ANALIZOR_MEDIERE_CANAL2, ANALIZOR_RETINERE_VARF_CANAL1,
                            ANALIZOR_RETINERE_VARF_CANAL2, ANALIZOR_FEREASTRA, ANALIZOR_AXA_FRECVENTA,
                            ANALIZOR_LUNGIME_FFT})
            SetCtrlVal(analizor, control, 0);
        SetCtrlVal(analizor, ANALIZOR_NUMAR_MEDIERI_CANAL1, 16);
        ReseteazaMediereCanal1(analizor, ANALIZOR_RESET_CANAL1, EVENT_COMMIT, nullptr, 0, 0);
        SpanCompletAnalizor(analizor, ANALIZOR_SPAN_COMPLET, EVENT_COMMIT, nullptr, 0, 0);
    }

    void TearDown() override
    {
        HidePanel(analizor);
        stopSignal();
        wiClose();
        SetUp();
    }

    static void setLength(int length) { SetCtrlVal(analizor, ANALIZOR_LUNGIME_FFT, lengthIndex(length)); }

    static void tick() { CallTimerAfisAnalizor(analizor, ANALIZOR_TIMER_AFIS, EVENT_TIMER_TICK, nullptr, 0, 0); }

    // Hands the recording to the analyser one block at a time, as the input delivers them, with a display
    // tick after each; the first block follows no frame held (frames were lost before it) unless `follows`.
    // `afterEach` runs after each tick.
    template <typename AfterEach>
    static void record(const std::vector<double> &left, const std::vector<double> &right, bool follows,
                       AfterEach afterEach)
    {
        recordForAnalyser(left, right, follows, afterEach);
    }
    static void record(const std::vector<double> &left, bool follows = false)
    {
        record(left, left, follows, [] {});
    }

    static double shown(int control)
    {
        double value = 0;
        GetCtrlVal(analizor, control, &value);
        return value;
    }

    static std::vector<BenchGraph::DrawnPlot> plots() { return uitest::graphPlots(analizor, ANALIZOR_GRAPH_CANAL1); }

    // Local maxima of the drawn plot (in dBFS) between two frequencies, above -30 dBFS, that stand `depth` dB
    // above the lower of the dips either side of them.
    static int peaksBetween(double fromHz, double toHz, double depth)
    {
        const auto drawn = plots();
        if (drawn.empty())
            return -1;
        const std::vector<double> &y = drawn[0].y;
        const double hzPerBin = HzPeBinAfisat(1);
        const size_t from = static_cast<size_t>(fromHz / hzPerBin);
        const size_t to = std::min(y.size() - 1, static_cast<size_t>(toHz / hzPerBin));
        int peaks = 0;
        for (size_t k = from + 1; k < to; k++) {
            if (!(y[k] > y[k - 1] && y[k] >= y[k + 1] && y[k] > -30))
                continue;
            double left = y[k], right = y[k];
            for (size_t j = k; j > from && y[j - 1] <= y[j]; j--)
                left = y[j - 1];
            for (size_t j = k; j < to && y[j + 1] <= y[j]; j++)
                right = y[j + 1];
            if (y[k] - std::max(left, right) >= depth)
                peaks++;
        }
        return peaks;
    }
};

int AnalyserLength::lengthAtLoad = 0;

TEST_F(AnalyserLength, OneBlockIsTheDefaultAndSwitchingBackDrawsTheLatestBlockAsBefore)
{
    EXPECT_EQ(lengthAtLoad, LUNGIME_BLOC);
    auto *ring = qobject_cast<QComboBox *>(uitest::control(analizor, ANALIZOR_LUNGIME_FFT));
    ASSERT_NE(ring, nullptr);
    ASSERT_EQ(ring->count(), int(std::size(lengths)));
    for (int i = 0; i < ring->count(); i++)
        EXPECT_EQ(ring->itemText(i), QString::number(lengths[i]));
    setLength(65536);
    record(tones(65536, {{1000, 0.5}}));
    ASSERT_EQ(LungimeSpectruAfisat(1), 65536);
    setLength(2048);
    const std::vector<double> block = tones(LUNGIME_BLOC, {{3000, 0.3}});
    record(block, true);
    std::vector<double> expected = block;
    HanWin(expected.data(), LUNGIME_BLOC);
    Spectrum(expected.data(), LUNGIME_BLOC);
    const auto drawn = plots();
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].y.size(), size_t(NUMAR_BINURI_AFISATE));
    for (size_t k = 0; k < drawn[0].y.size(); k++) {
        ASSERT_EQ(drawn[0].x[k], double(k));
        ASSERT_EQ(drawn[0].y[k], std::max(expected[k], 1e-10)) << "bin " << k;
    }
    EXPECT_EQ(PrimulCadruAfisat(1), -1);
    EXPECT_EQ(HzPeBinAfisat(1), 44100.0 / 2048);
}

// Bins, their spacing and the graph's frequencies follow the length: bin k is drawn at k x 2048 / length
// (the graph's unit), the last a bin below 22.05 kHz, and the cursor steps one bin (0.67 Hz at 65536).
TEST_F(AnalyserLength, BinsTheAxisAndTheCursorStepFollowTheLength)
{
    for (int length : lengths) {
        setLength(length);
        record(tones(length, {{1000, 0.5}}));
        ASSERT_EQ(LungimeSpectruAfisat(1), length);
        EXPECT_EQ(BinuriAfisate(1), length / 2);
        EXPECT_EQ(HzPeBinAfisat(1), 44100.0 / length);
        const auto drawn = plots();
        ASSERT_EQ(drawn.size(), 1u);
        ASSERT_EQ(drawn[0].x.size(), size_t(length / 2));
        for (size_t k = 0; k < drawn[0].x.size(); k += 97)
            ASSERT_DOUBLE_EQ(drawn[0].x[k] * 44100.0 / 2048, k * 44100.0 / length) << length << " points, bin " << k;
        EXPECT_DOUBLE_EQ(drawn[0].x.back() * 44100.0 / 2048, 22050.0 - 44100.0 / length);

        BenchGraph *graph = uitest::graph(analizor, ANALIZOR_GRAPH_CANAL1);
        graph->moveCursorBy(-100000);
        graph->moveCursorBy(500);
        tick();
        // Shown to 2 decimals.
        EXPECT_NEAR(shown(ANALIZOR_CURSOR_FRECVENTA_CANAL1), 500 * 44100.0 / length, 0.005) << length << " points";
    }
    EXPECT_NEAR(HzPeBinAfisat(1), 0.67, 0.005);
}

TEST_F(AnalyserLength, TonesBetweenBinsReadTheirInterpolatedFrequencyAndLevelAtEveryLength)
{
    std::printf("%7s %-16s %9s %6s | %11s %10s | %10s %9s\n", "points", "window", "tone Hz", "amp.", "peak Hz",
                "error bin", "level dBFS", "error dB");
    const char *windowNames[] = {"Hann", "rectangular", "Blackman-Harris", "flat-top"};
    for (int length : lengths) {
        setLength(length);
        const double hzPerBin = 44100.0 / length;
        for (int window = 0; window < WINDOW_COUNT; window++) {
            SetCtrlVal(analizor, ANALIZOR_FEREASTRA, window);
            // Tones a fraction of a bin off centre at every length: 0.37 and 0.81 of a bin past 1 kHz's bin,
            // and 0.5 of a bin past 7 kHz's.
            for (const Tone &tone : {Tone{(std::floor(1000 / hzPerBin) + 0.37) * hzPerBin, 0.5},
                                     Tone{(std::floor(1000 / hzPerBin) + 0.81) * hzPerBin, 0.02},
                                     Tone{(std::floor(7000 / hzPerBin) + 0.5) * hzPerBin, 0.9}}) {
                record(tones(length, {tone}));
                ASSERT_EQ(LungimeSpectruAfisat(1), length);
                const double hz = shown(ANALIZOR_FRECVENTA_VARF_CANAL1);
                const double level = shown(ANALIZOR_NIVEL_VARF_CANAL1);
                const double binError = (hz - tone.hz) / hzPerBin;
                const double levelError = level - 20 * std::log10(tone.amplitude);
                std::printf("%7d %-16s %9.3f %6.2f | %11.3f %+10.4f | %10.2f %+9.3f\n", length, windowNames[window],
                            tone.hz, tone.amplitude, hz, binError, level, levelError);
                EXPECT_LT(std::fabs(binError), 0.05) << length << " points, window " << window << ", " << tone.hz;
                EXPECT_LT(std::fabs(levelError), 0.1) << length << " points, window " << window << ", " << tone.hz;
            }
        }
    }
}

// 1000 and 1002 Hz: 0.09 of a bin apart at 2048 points, 2.97 bins at 65536.
TEST_F(AnalyserLength, TwoTonesTwoHertzApartAreTwoPeaksAt65536PointsAndOneAt2048)
{
    SetCtrlVal(analizor, ANALIZOR_DBFS_CANAL1, 1);
    std::printf("%7s %9s %6s\n", "points", "Hz/bin", "peaks");
    for (int length : lengths) {
        setLength(length);
        record(tones(length, {{1000, 0.4}, {1002, 0.4}}));
        ASSERT_EQ(LungimeSpectruAfisat(1), length);
        const int peaks = peaksBetween(950, 1050, 3.0);
        std::printf("%7d %9.3f %6d\n", length, 44100.0 / length, peaks);
        if (length == 2048 || length == 65536) {
            EXPECT_EQ(peaks, length == 2048 ? 1 : 2) << length << " points";
        }
    }
    // At 65536 points the two peaks are at their tones' bins, each within a bin.
    const auto drawn = plots();
    const double hzPerBin = HzPeBinAfisat(1);
    for (double hz : {1000.0, 1002.0}) {
        const size_t centre = static_cast<size_t>(std::lround(hz / hzPerBin));
        const auto top = std::max_element(drawn[0].y.begin() + centre - 1, drawn[0].y.begin() + centre + 2);
        EXPECT_GT(*top, drawn[0].y[static_cast<size_t>(std::lround(1001 / hzPerBin))] + 3) << hz << " Hz";
    }
}

// Each spectrum is the windowed power spectrum of `length` contiguous frames of the recording, the first one
// as soon as the recording holds that many, each next one half a length later; frames lost start afresh.
TEST_F(AnalyserLength, ConsecutiveSpectraTakeContiguousFramesHalfALengthApart)
{
    for (int length : {4096, 8192, 65536}) {
        setLength(length);
        const int spectra = 4;
        const int frames = length + (spectra - 1) * length / 2;
        std::vector<double> recording(static_cast<size_t>(frames));
        srandnum(length);
        WhiteNoise(frames, 0.5, -1, recording.data());
        const long long first = PozitieFlux();
        std::vector<long long> starts;
        int blocks = 0;
        record(recording, recording, false, [&] {
            blocks++;
            const long long start = PrimulCadruAfisat(1);
            if (LungimeSpectruAfisat(1) != length || (!starts.empty() && starts.back() == start))
                return;
            starts.push_back(start);
            // Drawn from the frames it names: their Hann window's power spectrum.
            std::vector<double> expected(recording.begin() + (start - first),
                                         recording.begin() + (start - first) + length);
            HanWin(expected.data(), length);
            Spectrum(expected.data(), length);
            const auto drawn = plots();
            ASSERT_EQ(drawn[0].y.size(), size_t(length / 2));
            for (size_t k = 0; k < drawn[0].y.size(); k++)
                ASSERT_EQ(drawn[0].y[k], std::max(expected[k], 1e-10)) << length << " points, bin " << k;
            // Made at the block that completed its frames.
            EXPECT_EQ(first + blocks * LUNGIME_BLOC, start + length) << length << " points";
        });
        ASSERT_EQ(starts.size(), size_t(spectra)) << length << " points";
        EXPECT_EQ(starts[0], first);
        for (size_t i = 1; i < starts.size(); i++)
            EXPECT_EQ(starts[i] - starts[i - 1], length / 2) << length << " points, spectrum " << i;

        // Frames lost: the next spectrum takes none from before the loss.
        const long long afresh = PozitieFlux();
        record(std::vector<double>(static_cast<size_t>(length - LUNGIME_BLOC), 0.0));
        EXPECT_EQ(PrimulCadruAfisat(1), starts.back()) << "not due before the new run holds a length";
        record(std::vector<double>(LUNGIME_BLOC, 0.0), true);
        EXPECT_EQ(PrimulCadruAfisat(1), afresh) << length << " points";
    }
}

// Averaging counts spectra, peak hold holds them, THD comes from the spectrum's own frames, and freeze keeps
// what is shown, at every length.
TEST_F(AnalyserLength, AveragingPeakHoldThdAndFreezeWorkAtEveryLength)
{
    SetCtrlVal(analizor, ANALIZOR_MEDIERE_CANAL1, AVERAGE_LINEAR);
    SetCtrlVal(analizor, ANALIZOR_NUMAR_MEDIERI_CANAL1, 4);
    SetCtrlVal(analizor, ANALIZOR_RETINERE_VARF_CANAL1, 1);
    SetCtrlVal(analizor, ANALIZOR_DBFS_CANAL1, 1);
    for (int length : lengths) {
        setLength(length);
        const int frames = length + 2 * std::max(length / 2, LUNGIME_BLOC);
        record(tones(frames, {{1000, 0.5}, {2000, 0.005}}));
        ASSERT_EQ(LungimeSpectruAfisat(1), length);
        EXPECT_EQ(shown(ANALIZOR_BLOCURI_MEDIATE_CANAL1), 3) << length << " points";
        EXPECT_NEAR(shown(ANALIZOR_THD_CANAL1), 1.0, 0.005) << length << " points";
        EXPECT_NEAR(shown(ANALIZOR_NIVEL_VARF_CANAL1), 20 * std::log10(0.5), 0.1) << length << " points";
        const auto drawn = plots();
        ASSERT_EQ(drawn.size(), 2u) << "spectrum and peak hold";
        ASSERT_EQ(drawn[1].y.size(), size_t(length / 2));
        for (size_t k = 0; k < drawn[0].y.size(); k++)
            ASSERT_GE(drawn[1].y[k], drawn[0].y[k]) << length << " points, bin " << k;

        SetCtrlVal(analizor, ANALIZOR_AFIS_CANAL1, 1);
        const long long frozen = PrimulCadruAfisat(1);
        record(tones(2 * length, {{5000, 0.5}}), true);
        EXPECT_EQ(PrimulCadruAfisat(1), frozen);
        EXPECT_EQ(plots()[0].y, drawn[0].y);
        SetCtrlVal(analizor, ANALIZOR_AFIS_CANAL1, 0);
    }
}

// The saved spectra have a row per bin of the longer spectrum shown: a channel frozen at one block's length
// repeats each of its bins over the bins of the other's 8192 points that it holds.
TEST_F(AnalyserLength, SavedSpectraHaveARowPerBinOfTheLongerSpectrum)
{
    char pattern[] = "/tmp/bench-length-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/spectra.csv";
    record(tones(LUNGIME_BLOC, {{1000, 0.5}}));
    SetCtrlVal(analizor, ANALIZOR_AFIS_CANAL1, 1);
    setLength(8192);
    record(tones(8192, {{3000, 0.5}}), true);
    ASSERT_EQ(LungimeSpectruAfisat(1), 2048);
    ASSERT_EQ(LungimeSpectruAfisat(2), 8192);
    ASSERT_EQ(SalveazaSpectreCsv(path.c_str()), 0);
    const CsvTable csv = readCsv(path);
    std::filesystem::remove_all(pattern);
    int dbfs = 0;
    const double *channel1 = SpectruAfisat(1, &dbfs);
    const double *channel2 = SpectruAfisat(2, &dbfs);
    ASSERT_EQ(csv.rows.size(), 4096u);
    for (size_t k = 0; k < csv.rows.size(); k++) {
        ASSERT_EQ(csv.rows[k].size(), 3u);
        ASSERT_NEAR(csv.rows[k][0], k * 44100.0 / 8192, 1e-9) << "bin " << k;  // written to 15 digits
        ASSERT_FLOAT_EQ(csv.rows[k][1], channel1[k / 4]) << "bin " << k;
        ASSERT_FLOAT_EQ(csv.rows[k][2], channel2[k]) << "bin " << k;
    }
}

// The whole path: the loopback cable's recording, block by block into the ring, at 65536 points.
TEST_F(AnalyserLength, TwoTonesOnTheLoopbackAreTwoPeaksAt65536Points)
{
    // One second holds 1000 and 1002 whole periods, so the loop repeats without a seam.
    const std::vector<double> loop = tones(44100, {{1000, 0.4}, {1002, 0.4}});
    playSignal(loop, loop);
    SetCtrlVal(analizor, ANALIZOR_DBFS_CANAL1, 1);
    setLength(65536);
    DisplayPanel(analizor);
    panelAnalizorIsHided = 0;
    std::vector<long long> starts;
    ASSERT_TRUE(uitest::waitUntil(
        [&] {
            const long long start = PrimulCadruAfisat(1);
            if (LungimeSpectruAfisat(1) == 65536 && (starts.empty() || starts.back() != start))
                starts.push_back(start);
            return starts.size() >= 3;
        },
        15000))
        << starts.size() << " spectra";
    EXPECT_EQ(starts[2] - starts[1], 32768);
    EXPECT_EQ(peaksBetween(950, 1050, 6.0), 2);
    EXPECT_NEAR(shown(ANALIZOR_FRECVENTA_VARF_CANAL1), 1001, 1.1);
}

}  // namespace
